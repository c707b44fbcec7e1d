function FindProxyForURL(url, host) {
  return "PROXY proxy.example:8080; DIRECT";
}
