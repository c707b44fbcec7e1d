// The script each Python interpreter runs once: what its ssl module trusts by default and, when
// pip is installed for it, what pip trusts, printed as one JSON object.
#pragma once

#include <string_view>

namespace lv::pythonprobe {

// Prints one JSON object with the Python version, the executable, OpenSSL's version tuple, the
// default context's verify flags, the default cafile, the capath variable's value and the default
// capath, and the base64 DER of the CA certificates the default context loaded. pip_facts appends
// site-packages directories to sys.path so pip is found even when site was not imported at
// startup, and it returns None without pip. step records the stage reached, so "failed" names
// where an exception or SystemExit stopped it. Outside win32 and darwin, truststore configures a
// Recorder that logs each cafile and a None per default-paths call.
inline constexpr std::string_view kScript = R"PY(
import base64, json, os, ssl, sys
ctx = ssl.create_default_context()
p = ssl.get_default_verify_paths()
out = {"version": "%d.%d.%d" % tuple(sys.version_info[:3]), "executable": sys.executable,
       "openssl": list(ssl.OPENSSL_VERSION_INFO), "flags": int(ctx.verify_flags), "cafile": p.cafile,
       "dir_env": os.environ.get(p.openssl_capath_env), "dir_default": p.openssl_capath,
       "der": [base64.b64encode(c).decode() for c in ctx.get_ca_certs(binary_form=True)]}
def pip_facts():
    import site
    try:
        dirs = site.getsitepackages() + [site.getusersitepackages()]
    except Exception:
        dirs = []
    for d in dirs:
        if d not in sys.path:
            sys.path.append(d)
    try:
        import pip
    except ImportError:
        return None
    f, step = {}, "pip"
    try:
        f["version"] = pip.__version__
        step = "certifi"
        from pip._vendor import certifi
        f["certifi"] = certifi.where()
        step = "settings"
        import contextlib, io
        from pip._internal.cli import cmdoptions
        from pip._internal.cli.parser import ConfigOptionParser
        # The install command's parser, holding only the general options (where these live): the same
        # configuration files, sections and variables are read, without importing most of pip.
        parser = ConfigOptionParser(name="install", isolated=False, add_help_option=False)
        parser.add_option_group(cmdoptions.make_option_group(cmdoptions.general_group, parser))
        with contextlib.redirect_stdout(io.StringIO()), contextlib.redirect_stderr(io.StringIO()):
            opts, _ = parser.parse_args([])
        f["cert"] = getattr(opts, "cert", None)
        f["proxy"] = bool(getattr(opts, "proxy", None))
        f["no_proxy_env"] = bool(getattr(opts, "no_proxy_env", False))
        f["features"] = sorted(getattr(opts, "features_enabled", None) or [])
        f["deprecated"] = sorted(getattr(opts, "deprecated_features_enabled", None) or [])
        for key, name in (("requests_ca_bundle", "REQUESTS_CA_BUNDLE"), ("curl_ca_bundle", "CURL_CA_BUNDLE"), ("pip_cert", "PIP_CERT")):
            f[key] = os.environ.get(name)
        step = "urllib3"
        from pip._vendor import urllib3
        from pip._vendor.urllib3.util.ssl_ import create_urllib3_context
        f["legacy_flags"] = int(create_urllib3_context().verify_flags)
        f["urllib3"] = urllib3.__version__
        step = "truststore"
        try:
            from pip._vendor import truststore
            f["truststore"] = True
        except ImportError:
            f["truststore"] = False
        if f["truststore"] and sys.platform not in ("win32", "darwin"):
            loads = []
            class Recorder:
                def load_verify_locations(self, cafile=None, capath=None, cadata=None):
                    loads.append(cafile)
                def set_default_verify_paths(self):
                    loads.append(None)
                def __getattr__(self, name):
                    return lambda *a, **k: None
            from pip._vendor.truststore import _openssl
            r = _openssl._configure_context(Recorder())
            if hasattr(r, "__enter__"):
                with r:
                    pass
            f["truststore_loads"] = loads
    except (Exception, SystemExit) as e:  # pip's parser exits on a bad configuration value
        f["failed"] = "%s: %s" % (step, type(e).__name__)
    return f
out["pip"] = pip_facts()
sys.stdout.write(json.dumps(out))
)PY";

}  // namespace lv::pythonprobe
