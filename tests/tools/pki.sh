#!/bin/sh
# Makes a small PKI of every kind of key and signature the decoders must read, in the folder $1.
set -e
cd "$1"
exec >gen.log 2>&1
openssl ecparam -name prime256v1 -out p256.param
openssl ecparam -name secp384r1 -out p384.param
ca="basicConstraints=critical,CA:TRUE"
openssl req -x509 -newkey rsa:2048 -nodes -keyout root.key -subj "/CN=Oracle Root/O=Lab/C=DE" -days 40 -sha256 \
  -addext "$ca" -addext "keyUsage=critical,keyCertSign,cRLSign" -out root.pem
leaf() { # name key-option subject extensions... (signed by the root)
  name=$1; shift; key=$1; shift; subj=$1; shift
  openssl req -new -newkey "$key" -nodes -keyout "$name.key" -subj "$subj" "$@" -out "$name.csr"
  openssl x509 -req -in "$name.csr" -CA root.pem -CAkey root.key -set_serial "0x$(openssl rand -hex 9)" -days 20 \
    -sha256 -copy_extensions copy -out "$name.pem"
}
leaf rsa1024 rsa:1024 "/CN=rsa1024.test" -addext "subjectAltName=DNS:rsa1024.test"
leaf rsa3072 rsa:3072 "/CN=rsa3072.test" -addext "subjectAltName=DNS:rsa3072.test,DNS:*.rsa3072.test"
leaf rsa4096 rsa:4096 "/CN=rsa4096.test/OU=Ops+L=Here" -addext "subjectAltName=IP:192.0.2.7,IP:2001:db8::1,email:ops@example.test"
leaf p256 ec:p256.param "/CN=p256.test" -addext "subjectAltName=DNS:p256.test,URI:https://p256.test/x"
leaf p384 ec:p384.param "/CN=p384.test" -addext "extendedKeyUsage=serverAuth,clientAuth"
leaf ed ed25519 "/CN=ed.test" -addext "subjectAltName=DNS:ed.test" -addext "keyUsage=digitalSignature"
openssl req -new -newkey rsa:2048 -nodes -keyout pss.key -subj "/CN=pss.test" -out pss.csr
openssl x509 -req -in pss.csr -CA root.pem -CAkey root.key -set_serial 7 -days 20 -sha256 \
  -sigopt rsa_padding_mode:pss -sigopt rsa_pss_saltlen:digest -out pss.pem
openssl x509 -req -in pss.csr -CA root.pem -CAkey root.key -set_serial 8 -days 20 -sha1 -out sha1.pem
openssl x509 -req -in pss.csr -CA root.pem -CAkey root.key -set_serial 9 -days 20 -md5 -out md5.pem
openssl x509 -req -in pss.csr -key pss.key -set_serial 0 -days 20 -out v1self.pem
openssl x509 -req -in pss.csr -CA root.pem -CAkey root.key -set_serial 10 -days 20 -out v1.pem
printf '%s\n' "$ca" "nameConstraints=critical,permitted;DNS:.example.test,excluded;IP:10.0.0.0/255.0.0.0" \
  "authorityInfoAccess=OCSP;URI:http://ocsp.example.test,caIssuers;URI:http://ca.example.test/root.der" \
  "crlDistributionPoints=URI:http://crl.example.test/root.crl" "basicConstraints=critical,CA:TRUE,pathlen:0" > nc.ext
sed -i '1d' nc.ext
openssl req -new -newkey rsa:2048 -nodes -keyout nc.key -subj "/CN=Constrained CA/O=Lab" -out nc.csr
openssl x509 -req -in nc.csr -CA root.pem -CAkey root.key -set_serial 11 -days 20 -extfile nc.ext -out nc.pem
openssl req -x509 -newkey rsa:2048 -nodes -keyout utf8.key -subj "/CN=Zertifizierungsstelle Süd/O=Ünïcödé" \
  -days 5 -utf8 -out utf8.pem
