#pragma once

#include "shared/http/ChunkDataEnd.h"

#include <QtGlobal>

#include <memory>

struct http_parser;
struct http_parser_settings;

namespace keldrin::enforcer {

// Finds where a server's answer to one request ends, with http_parser: by its
// Content-Length, its chunked body, or the end of the connection. Answers with
// the status 1xx, 204 or 304, and answers to HEAD, have no body whatever their
// Content-Length says. Interim answers (100 Continue and the like) are passed
// over; the answer that ends is the final one. Chunk data not followed by
// exactly CR LF is an error. The bytes themselves are not copied or changed.
class HttpResponseFramer {
public:
    enum class Result {
        NeedMore,  // all bytes consumed, the answer goes on
        MessageComplete,  // the final answer ends at pos
        Error,  // not a valid answer
    };

    HttpResponseFramer();
    ~HttpResponseFramer();
    HttpResponseFramer(const HttpResponseFramer&) = delete;
    HttpResponseFramer& operator=(const HttpResponseFramer&) = delete;

    // Starts a new answer; headRequest: the request was HEAD (no body follows).
    void reset(bool headRequest);
    // Parses data[pos, size) and advances pos over the bytes of this answer.
    Result feed(const char* data, qsizetype size, qsizetype& pos);
    // The server closed the connection: true when that ends the answer (an
    // answer framed by the end of the connection), false when it was cut short.
    bool finishAtEnd();
    // After MessageComplete: the server keeps the connection for a further request.
    bool keepAlive() const;

private:
    static const http_parser_settings& settings();
    static int onHeadersComplete(http_parser* parser);
    static int onChunkHeader(http_parser* parser);
    static int onBody(http_parser* parser, const char* at, size_t length);
    static int onMessageComplete(http_parser* parser);

    std::unique_ptr<http_parser> parser_;
    const char* end_ = nullptr;  // the end of the bytes the running feed() parses
    ChunkDataEnd chunkDataEnd_;
    bool headRequest_ = false;
    bool done_ = false;
    bool keepAlive_ = false;
};

}  // namespace keldrin::enforcer
