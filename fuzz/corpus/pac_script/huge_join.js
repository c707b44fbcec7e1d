function FindProxyForURL(url, host) {
  return new Array(100000000).join("proxy");
}
