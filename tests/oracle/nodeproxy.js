// Asks Node.js, started with NODE_USE_ENV_PROXY=1 and NO_PROXY set, whether each URL on standard
// input goes through the proxy: the proxy is a listener of this script on 127.0.0.1:3128, and the
// script runs in a network namespace of its own, so a direct attempt reaches nothing. Prints
// "proxy", "direct" or "declined <reason>" per URL. The first argument is "http" or "fetch".
'use strict';
const http = require('http');
const https = require('https');

const mode = process.argv[2];
const urls = require('fs').readFileSync(0, 'utf8').split('\n').filter(Boolean);
let reached = false;

const proxy = http.createServer((req, res) => {
  reached = true;
  res.writeHead(200, { 'Content-Length': 0, Connection: 'close' });
  res.end();
});
proxy.on('connect', (req, socket) => {
  reached = true;
  socket.end('HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n');
});

function viaHttp(url) {
  return new Promise((resolve, reject) => {
    const req = (url.startsWith('https:') ? https : http).get(url, (res) => {
      res.resume();
      res.on('end', resolve);
    });
    req.setTimeout(3000, () => req.destroy(Object.assign(new Error('timeout'), { timeout: true })));
    req.on('error', reject);
  });
}

function viaFetch(url) {
  return fetch(url, { signal: AbortSignal.timeout(3000) }).then((r) => r.arrayBuffer());
}

proxy.listen(3128, '127.0.0.1', async () => {
  for (const url of urls) {
    reached = false;
    let failure = null;
    try {
      await (mode === 'fetch' ? viaFetch(url) : viaHttp(url));
    } catch (e) {
      failure = e;
    }
    const timedOut = failure && (failure.timeout || failure.name === 'TimeoutError');
    console.log(reached ? 'proxy' : timedOut ? 'declined timeout' : 'direct');
  }
  proxy.close();
  process.exit(0);
});
