function FindProxyForURL(url, host) {
  var keep = [];
  for (;;) {
    try {
      keep.push(new Array(1000));
    } catch (e) {}
  }
}
