#!/usr/bin/env python3
"""Smallest local server for tests inside an isolated host.

Every GET and POST gets 200 with the body "OK"; the path /generate_204 gets
204 with no body, as a connectivity check expects. With --cert it speaks
HTTPS (TLS 1.2 or later) with that certificate.

  servidor_teste.py --porta 443 --cert DIR/valido.crt --chave DIR/valido.key
  servidor_teste.py --porta 80
"""
import argparse
import http.server
import ssl


class Atendente(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def _responder(self):
        tamanho = int(self.headers.get("Content-Length") or 0)
        if tamanho:
            self.rfile.read(tamanho)
        if self.path.split("?")[0] == "/generate_204":
            self.send_response(204)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        corpo = b"OK"
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(corpo)))
        self.end_headers()
        self.wfile.write(corpo)

    do_GET = _responder
    do_POST = _responder


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--porta", type=int, required=True)
    p.add_argument("--endereco", default="127.0.0.1")
    p.add_argument("--cert")
    p.add_argument("--chave")
    a = p.parse_args()
    servidor = http.server.ThreadingHTTPServer((a.endereco, a.porta), Atendente)
    if a.cert:
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.minimum_version = ssl.TLSVersion.TLSv1_2
        ctx.load_cert_chain(a.cert, a.chave)
        servidor.socket = ctx.wrap_socket(servidor.socket, server_side=True)
    print(f"listening on {a.endereco}:{a.porta}", flush=True)
    servidor.serve_forever()


if __name__ == "__main__":
    main()
