function FindProxyForURL(url, host) {
  return "DIRECT;".repeat(1500000);
}
