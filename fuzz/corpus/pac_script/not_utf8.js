function FindProxyForURL(url, host) {
  return "PROXY ÿþ.example:80"; // Ã(
}
