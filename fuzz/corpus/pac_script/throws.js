function FindProxyForURL(url, host) {
  throw new Error("no proxy for " + host);
}
