// Fetches one https URL the way a Java program ordinarily does (HttpsURLConnection with the runtime's
// default trust) and prints one word: "accepted" when an HTTP answer of any status came back, "refused"
// when the handshake failed on the server's certificate, or "error" and what went wrong otherwise.
// The lab compiles it once per world; it also runs as a one-file source program: java Probe.java https://host/
import java.net.URL;
import javax.net.ssl.HttpsURLConnection;
import javax.net.ssl.SSLHandshakeException;

public class Probe {
  public static void main(String[] args) throws Exception {
    HttpsURLConnection c = (HttpsURLConnection) new URL(args[0]).openConnection();
    c.setConnectTimeout(5000);
    c.setReadTimeout(5000);
    try {
      System.out.println("accepted " + c.getResponseCode());
    } catch (SSLHandshakeException e) {
      System.out.println("refused " + e.getMessage());
    } catch (Exception e) {
      System.out.println("error " + e);
    }
  }
}
