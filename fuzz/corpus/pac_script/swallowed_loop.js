function FindProxyForURL(url, host) {
  for (;;) {
    try {
      while (1) {}
    } catch (e) {}
  }
}
