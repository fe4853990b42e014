/*
 * Holds the fixed answers as byte arrays built once, on first use, and returned by reference, so
 * every caller shares the same bytes for the life of the process. The HTTP/1.1 answers carry a
 * short HTML page with no Content-Length, so the browser finds the page's end when the connection
 * closes, which answerAndClose in ProxyConnection does right after sending. The HTTP/1.0 tunnel
 * answers have no body and end at the blank line.
 */
#include "enforcer/proxy/ProxyAnswers.h"

namespace keldrin::enforcer::ProxyAnswers {

const QByteArray& httpClosed()
{
    // A function-local static is initialised on the first call only, and that initialisation is
    // thread-safe in C++; later calls return the same object.
    static const QByteArray text = QByteArrayLiteral("HTTP/1.1 403 Closed\r\n"
                                                     "Connection: close\r\n"
                                                     "Content-Type: text/html\r\n"
                                                     "\r\n"
                                                     "<HTML><HEAD>\r\n"
                                                     "<TITLE>Closed</TITLE>\r\n"
                                                     "</HEAD><BODY>\r\n"
                                                     "<H1>Closed</H1>\r\n"
                                                     "HTTP proxy is closed.<P>\r\n"
                                                     "</BODY></HTML>\r\n");
    return text;
}

const QByteArray& httpBadRequest()
{
    // ProxyConnection sends this for a header that fails to parse, a URL that yields no target, or
    // a broken body, but only while no byte of the server's answer has reached the browser.
    static const QByteArray text = QByteArrayLiteral("HTTP/1.1 400 Bad request\r\n"
                                                     "Connection: close\r\n"
                                                     "Content-Type: text/html\r\n"
                                                     "\r\n"
                                                     "<HTML><HEAD>\r\n"
                                                     "<TITLE>Bad request</TITLE>\r\n"
                                                     "</HEAD><BODY>\r\n"
                                                     "<H1>Bad request</H1><P>\r\n"
                                                     "</BODY></HTML>\r\n");
    return text;
}

const QByteArray& httpTooManyFields()
{
    // Chosen over httpBadRequest only when the framer's refusal is TooManyFields and the request
    // is neither a CONNECT nor on a tunnel listener.
    static const QByteArray text = QByteArrayLiteral("HTTP/1.1 431 Request Header Fields Too Large\r\n"
                                                     "Connection: close\r\n"
                                                     "Content-Type: text/html\r\n"
                                                     "\r\n"
                                                     "<HTML><HEAD>\r\n"
                                                     "<TITLE>Request header fields too large</TITLE>\r\n"
                                                     "</HEAD><BODY>\r\n"
                                                     "<H1>Request header fields too large</H1><P>\r\n"
                                                     "</BODY></HTML>\r\n");
    return text;
}

const QByteArray& tunnelEstablished()
{
    // Has no Connection field: after its blank line the connection stays open and carries the
    // tunnel's raw bytes in both directions.
    static const QByteArray text = QByteArrayLiteral("HTTP/1.0 200 Connection established\r\n\r\n");
    return text;
}

const QByteArray& tunnelClosed()
{
    // The status line and Connection field are the whole answer, since a CONNECT client expects no
    // page.
    static const QByteArray text = QByteArrayLiteral("HTTP/1.0 403 Closed\r\nConnection: close\r\n\r\n");
    return text;
}

const QByteArray& tunnelBadRequest()
{
    static const QByteArray text = QByteArrayLiteral("HTTP/1.0 400 Bad request\r\nConnection: close\r\n\r\n");
    return text;
}

const QByteArray& httpBadGateway()
{
    // Also sent when the exchange times out before any byte of the server's answer was sent; once
    // bytes have gone out, the connection just ends instead.
    static const QByteArray text = QByteArrayLiteral("HTTP/1.1 502 Bad gateway\r\n"
                                                     "Connection: close\r\n"
                                                     "Content-Type: text/html\r\n"
                                                     "\r\n"
                                                     "<HTML><HEAD>\r\n"
                                                     "<TITLE>Bad gateway</TITLE>\r\n"
                                                     "</HEAD><BODY>\r\n"
                                                     "<H1>Bad gateway</H1>\r\n"
                                                     "The server could not be reached or did not answer.<P>\r\n"
                                                     "</BODY></HTML>\r\n");
    return text;
}

const QByteArray& tunnelBadGateway()
{
    // Also sent when a tunnel is still connecting when the timeout runs out.
    static const QByteArray text = QByteArrayLiteral("HTTP/1.0 502 Bad gateway\r\nConnection: close\r\n\r\n");
    return text;
}

const QByteArray& httpLoop()
{
    // Sent either before connecting, when the host is a loopback name and the port a listening
    // one, or after connecting, when the peer turns out to be one of the listeners.
    static const QByteArray text = QByteArrayLiteral("HTTP/1.1 403 Forbidden\r\n"
                                                     "Connection: close\r\n"
                                                     "Content-Type: text/html\r\n"
                                                     "\r\n"
                                                     "<HTML><HEAD>\r\n"
                                                     "<TITLE>Request loop</TITLE>\r\n"
                                                     "</HEAD><BODY>\r\n"
                                                     "<H1>Request loop</H1>\r\n"
                                                     "The request is addressed to this proxy itself.<P>\r\n"
                                                     "</BODY></HTML>\r\n");
    return text;
}

}  // namespace keldrin::enforcer::ProxyAnswers
