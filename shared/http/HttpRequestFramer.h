#pragma once

#include "shared/http/ChunkDataEnd.h"

#include <QByteArray>
#include <QByteArrayView>

#include <memory>
#include <vector>

struct http_parser;
struct http_parser_settings;

namespace keldrin {

// Frames the HTTP/1.x requests of one browser connection with http_parser and
// refuses what a proxy must not pass on: bare CR or LF, NUL bytes and folded
// lines in the header, a header larger than maxHeaderBytes or with more than
// maxFields fields, field names with blanks, Content-Length together with
// Transfer-Encoding, Transfer-Encoding given twice, not "chunked" or on HTTP/1.0,
// a Connection or Proxy-Connection line naming Content-Length or
// Transfer-Encoding (the proxy would drop the line that frames the body), two
// Host lines, bad chunk sizes, chunk data not followed by CR LF, unknown
// methods, versions other than HTTP/1.x. Bodies are not copied: the caller
// forwards the raw bytes that each feed() consumed. The work is linear in the
// bytes fed.
//
// Use: feed() the connection's bytes until HeaderComplete; read the parsed
// header; feed() on until MessageComplete (the caller forwards the consumed body
// bytes); nextMessage(); repeat. The caller must keep every byte of a header in
// progress in its buffer until HeaderComplete (offsets refer to that buffer): it
// may drop consumed bytes only while inHeader() is false.
class HttpRequestFramer {
public:
    static constexpr qsizetype maxHeaderBytes = 64 * 1024;
    // Browsers send 10 to 30 fields; far more is an attack on the proxy's time.
    static constexpr int maxFields = 100;

    enum class Result {
        NeedMore,  // all bytes consumed, the current part goes on
        HeaderComplete,  // the header of a request is complete (see header accessors)
        MessageComplete,  // the request ends here; pos is just after it
        Error,  // malformed or refused (see refusal()); the connection cannot go on
    };

    // Why feed() gave Error.
    enum class Refusal {
        Malformed,  // the 400 answer
        TooManyFields,  // more than maxFields header fields: the 431 answer
    };

    struct Field {
        QByteArrayView name;
        QByteArrayView value;
    };

    HttpRequestFramer();
    ~HttpRequestFramer();
    HttpRequestFramer(const HttpRequestFramer&) = delete;
    HttpRequestFramer& operator=(const HttpRequestFramer&) = delete;

    // Parses data[pos, size) and advances pos over what it consumed. After
    // HeaderComplete, pos stands at the header's last byte, which the next call
    // parses again (so headerEnd() may lie one beyond pos); the body starts at
    // headerEnd(). On Error pos is undefined and the connection cannot go on.
    Result feed(const char* data, qsizetype size, qsizetype& pos);

    // Valid after feed() gave Error.
    Refusal refusal() const { return refusal_; }

    // After MessageComplete: prepares for the next request of the connection.
    void nextMessage();

    // True while a header has begun (its first byte arrived) and is not complete.
    bool inHeader() const;

    // Valid from HeaderComplete until nextMessage(); the views point into header().
    const QByteArray& header() const { return header_; }  // request line to the empty line
    qsizetype headerEnd() const { return headerEnd_; }  // offset in the fed buffer
    QByteArrayView method() const;  // "GET", "CONNECT", ...
    bool isConnect() const;
    bool isHead() const;
    QByteArrayView url() const { return url_; }
    int versionMajor() const;
    int versionMinor() const;
    bool keepAlive() const;  // the connection may carry a further request
    bool hasBody() const;  // a Content-Length above 0 or a chunked body
    const std::vector<Field>& fields() const { return fields_; }
    QByteArrayView hostField() const { return host_; }  // value of the Host line, or empty

private:
    struct Span {
        qsizetype offset = 0;
        qsizetype length = 0;
    };
    enum class Part {
        None,
        Url,
        Name,
        Value
    };

    Result scanHeader(const char* data, qsizetype size, qsizetype& limit);
    bool finishHeader(const char* data);
    void addSpan(Part part, const char* at, size_t length);

    static const http_parser_settings& settings();
    static int onUrl(http_parser* parser, const char* at, size_t length);
    static int onHeaderField(http_parser* parser, const char* at, size_t length);
    static int onHeaderValue(http_parser* parser, const char* at, size_t length);
    static int onHeadersComplete(http_parser* parser);
    static int onChunkHeader(http_parser* parser);
    static int onBody(http_parser* parser, const char* at, size_t length);
    static int onMessageComplete(http_parser* parser);

    std::unique_ptr<http_parser> parser_;
    const char* base_ = nullptr;  // the buffer of the running feed()
    const char* end_ = nullptr;  // the end of the bytes the running feed() parses
    ChunkDataEnd chunkDataEnd_;
    Refusal refusal_ = Refusal::Malformed;

    // Header scan; headerStart_ is an offset in the fed buffer (-1: not begun).
    bool inBody_ = false;
    qsizetype headerStart_ = -1;
    qsizetype lineLength_ = 0;
    int lines_ = 0;
    char prev_ = 0;

    Part part_ = Part::None;
    Span urlSpan_;
    std::vector<std::pair<Span, Span>> spans_;

    QByteArray header_;
    qsizetype headerEnd_ = 0;
    QByteArrayView url_;
    QByteArrayView host_;
    std::vector<Field> fields_;
    bool headerDone_ = false;
    bool messageDone_ = false;
};

}  // namespace keldrin
