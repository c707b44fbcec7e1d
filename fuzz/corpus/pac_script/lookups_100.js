function FindProxyForURL(url, host) {
  var seen = 0;
  for (var i = 0; i < 100; i++) {
    if (dnsResolve("host" + i + ".example") !== null) seen++;
  }
  return "PROXY p" + seen + ".example:8080";
}
