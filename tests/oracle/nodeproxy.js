// Asks Node.js, started with NODE_USE_ENV_PROXY=1 and NO_PROXY set, whether each URL goes through
// the proxy: the proxy is a listener of this script on 127.0.0.1:3128, and the script runs in a
// network namespace of its own, so a direct attempt reaches nothing. Standard input holds one JSON
// object per line, {"list": NO_PROXY, "url": URL}, lines of one list together; prints "proxy",
// "direct" or "declined <reason>" per line. The first argument is "http" or "fetch".
//
// The first list is read from the environment the process was started with. For each later one the
// environment is changed in place, which fetch notices and reads again, and the http and https global
// agents are made again from their own options, the way Node.js made them from the environment at
// start, so every list goes through the runtime's own reading.
'use strict';
const http = require('http');
const https = require('https');

const mode = process.argv[2];
const cases = require('fs').readFileSync(0, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l));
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

// A global agent made again as at start, reading NO_PROXY anew; some versions keep a copy of the
// environment in their options rather than the environment itself.
function remade(module, list) {
  const options = module.globalAgent.options;
  const proxyEnv = options.proxyEnv === process.env ? process.env : { ...options.proxyEnv, NO_PROXY: list };
  return new module.Agent({ ...options, proxyEnv });
}

function readList(list) {
  if (process.env.NO_PROXY === list) return;
  process.env.NO_PROXY = list;
  http.globalAgent = remade(http, list);
  https.globalAgent = remade(https, list);
}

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
  for (const { list, url } of cases) {
    readList(list);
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
