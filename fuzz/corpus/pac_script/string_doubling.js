function FindProxyForURL(url, host) {
  var s = "x";
  while (true) s = s + s;
}
