function down(n) { return [n].map(function (x) { return down(x + 1); }); }
function FindProxyForURL(url, host) {
  return down(0);
}
