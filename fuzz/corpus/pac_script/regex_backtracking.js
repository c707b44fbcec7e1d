function FindProxyForURL(url, host) {
  var s = "";
  for (var i = 0; i < 40; i++) s += "a";
  return /^(a+)+$/.test(s + "!") ? "DIRECT" : "PROXY p:1";
}
