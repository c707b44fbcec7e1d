function FindProxyForURL(url, host) {
  var hour = new Date().getUTCHours();
  return Math.random() < 2 && hour >= 0 ? "DIRECT" : "PROXY p:1";
}
