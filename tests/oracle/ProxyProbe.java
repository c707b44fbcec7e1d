// Asks the JVM's default proxy selector about each target under each http.nonProxyHosts value.
// Input lines: "<list> <scheme> <host> <port>" as hex fields prefixed with "x"; output lines:
// "direct", "proxy" or "declined <reason>".
import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.net.Proxy;
import java.net.ProxySelector;
import java.net.URI;
import java.nio.charset.StandardCharsets;
import java.util.List;

public class ProxyProbe {
  static String unhex(String field) {
    byte[] out = new byte[(field.length() - 1) / 2];
    for (int i = 0; i < out.length; i++) {
      out[i] = (byte) Integer.parseInt(field.substring(1 + 2 * i, 3 + 2 * i), 16);
    }
    return new String(out, StandardCharsets.UTF_8);
  }

  public static void main(String[] args) throws Exception {
    BufferedReader in = new BufferedReader(new InputStreamReader(System.in, StandardCharsets.UTF_8));
    String line;
    while ((line = in.readLine()) != null) {
      String[] f = line.split(" ", -1);
      String list = unhex(f[0]), scheme = unhex(f[1]), host = unhex(f[2]), port = unhex(f[3]);
      System.setProperty("http.nonProxyHosts", list);
      System.setProperty("http.proxyHost", "127.0.0.1");
      System.setProperty("http.proxyPort", "9");
      System.setProperty("https.proxyHost", "127.0.0.1");
      System.setProperty("https.proxyPort", "9");
      try {
        String hostText = host.contains(":") && !host.startsWith("[") ? "[" + host + "]" : host;
        URI uri = new URI(scheme + "://" + hostText + (port.isEmpty() ? "" : ":" + port) + "/");
        List<Proxy> proxies = ProxySelector.getDefault().select(uri);
        System.out.println(proxies.get(0).type() == Proxy.Type.DIRECT ? "direct" : "proxy");
      } catch (Exception e) {
        System.out.println("declined " + e.getClass().getSimpleName());
      }
    }
  }
}
