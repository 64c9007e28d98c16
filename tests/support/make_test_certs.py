"""Makes the certificates of the TLS tests in a folder, all for 127.0.0.1.

ca.pem         the authority a test names in CaFile
server.pem     certificate (IP 127.0.0.1, DNS localhost) + key, from ca.pem
wrong-name.pem certificate for another name only + key, from ca.pem
expired.pem    certificate for 127.0.0.1 + key, from ca.pem, expired yesterday
other-ca.pem   a second authority, unknown unless a test trusts it
stranger.pem   certificate for 127.0.0.1 + key, from other-ca.pem
system/        other-ca.pem under its subject hash, as a system store holds it

EC P-256 keys: made in milliseconds.
"""
import datetime
import ipaddress
import os
import sys

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.oid import NameOID
from OpenSSL import crypto

NOW = datetime.datetime.now(datetime.timezone.utc)


def name(text):
    return x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, text)])


def certificate(subject, key, issuer, issuer_key, is_ca, alt_names, expired=False):
    not_after = NOW - datetime.timedelta(days=1) if expired else NOW + datetime.timedelta(days=30)
    builder = (
        x509.CertificateBuilder()
        .subject_name(subject)
        .issuer_name(issuer)
        .public_key(key.public_key())
        .serial_number(x509.random_serial_number())
        .not_valid_before(NOW - datetime.timedelta(days=2))
        .not_valid_after(not_after)
        .add_extension(x509.BasicConstraints(ca=is_ca, path_length=None), critical=True)
    )
    if is_ca:
        builder = builder.add_extension(
            x509.KeyUsage(False, False, False, False, False, True, True, False, False), critical=True)
    if alt_names:
        builder = builder.add_extension(x509.SubjectAlternativeName(alt_names), critical=False)
    return builder.sign(issuer_key, hashes.SHA256())


def pem(cert):
    return cert.public_bytes(serialization.Encoding.PEM)


def key_pem(key):
    return key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                             serialization.NoEncryption())


def authority(label):
    key = ec.generate_private_key(ec.SECP256R1())
    return certificate(name(label), key, name(label), key, True, None), key


def server(ca, ca_key, alt_names, path, expired=False):
    key = ec.generate_private_key(ec.SECP256R1())
    cert = certificate(name("quorvel test server"), key, ca.subject, ca_key, False, alt_names, expired)
    with open(path, "wb") as out:
        out.write(pem(cert) + key_pem(key))


def main():
    folder = sys.argv[1]
    local = [x509.IPAddress(ipaddress.ip_address("127.0.0.1")), x509.DNSName("localhost")]
    ca, ca_key = authority("Quorvel test authority")
    other, other_key = authority("Unknown test authority")
    with open(os.path.join(folder, "ca.pem"), "wb") as out:
        out.write(pem(ca))
    with open(os.path.join(folder, "other-ca.pem"), "wb") as out:
        out.write(pem(other))
    server(ca, ca_key, local, os.path.join(folder, "server.pem"))
    server(ca, ca_key, [x509.DNSName("wrong.example")], os.path.join(folder, "wrong-name.pem"))
    server(ca, ca_key, local, os.path.join(folder, "expired.pem"), expired=True)
    server(other, other_key, local, os.path.join(folder, "stranger.pem"))
    system = os.path.join(folder, "system")
    os.makedirs(system, exist_ok=True)
    subject_hash = crypto.X509.from_cryptography(other).subject_name_hash()
    with open(os.path.join(system, "%08x.0" % subject_hash), "wb") as out:
        out.write(pem(other))


if __name__ == "__main__":
    main()
