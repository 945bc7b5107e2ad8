#!/usr/bin/env python3
"""A one-purpose HTTP server for the feedback tests: it records every request it receives and answers
each with a fixed status.

Usage: capture_server.py PORT_FILE RECORD_FILE STATUS

It listens on 127.0.0.1 on a port the system picks and writes that port to PORT_FILE once it is ready.
Each request is appended to RECORD_FILE as one JSON object per line, before the answer is sent, with its
method, path, headers, body (base64) and, for a multipart/form-data body, the parts as Python's standard
e-mail parser reads them.
"""

import base64
import email.parser
import email.policy
import http.server
import json
import os
import sys


def b64(data):
    return base64.b64encode(data).decode("ascii")


def parse_multipart(content_type, body):
    message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
        b"Content-Type: " + content_type.encode("latin-1") + b"\r\n\r\n" + body)
    if not message.is_multipart():
        return None
    parts = []
    for part in message.iter_parts():
        parts.append({
            "name": part.get_param("name", header="content-disposition"),
            "filename": part.get_filename(),
            "contentType": part.get("content-type"),
            "transferEncoding": part.get("content-transfer-encoding"),
            "data": b64(part.get_payload(decode=True)),
        })
    return parts


def make_handler(record_file, status):
    class Handler(http.server.BaseHTTPRequestHandler):
        # HTTP/1.1 so that an "Expect: 100-continue" from the client is answered at once.
        protocol_version = "HTTP/1.1"

        def do_POST(self):
            self.record_and_answer()

        def do_GET(self):
            self.record_and_answer()

        def record_and_answer(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length)
            content_type = self.headers.get("Content-Type", "")
            record = {
                "method": self.command,
                "path": self.path,
                "headers": [[name, value] for name, value in self.headers.items()],
                "body": b64(body),
                "parts": parse_multipart(content_type, body)
                if content_type.startswith("multipart/") else None,
            }
            with open(record_file, "a", encoding="utf-8") as out:
                out.write(json.dumps(record) + "\n")

            answer = b"recorded"
            self.send_response(status)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", str(len(answer)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(answer)
            self.close_connection = True

        def log_message(self, *args):
            pass  # quiet: the test reads the record file

    return Handler


def main():
    port_file, record_file, status = sys.argv[1], sys.argv[2], int(sys.argv[3])
    server = http.server.HTTPServer(("127.0.0.1", 0), make_handler(record_file, status))
    partial = port_file + ".partial"
    with open(partial, "w", encoding="ascii") as out:
        out.write(str(server.server_address[1]))
    os.replace(partial, port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
