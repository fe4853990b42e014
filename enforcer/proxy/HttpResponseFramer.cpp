#include "enforcer/proxy/HttpResponseFramer.h"

#include <http_parser.h>

#include <cstring>

namespace keldrin::enforcer {

namespace {

HttpResponseFramer* framerOf(http_parser* parser)
{
    return static_cast<HttpResponseFramer*>(parser->data);
}

bool isInterim(unsigned status)
{
    return status >= 100 && status < 200 && status != 101;
}

// Answers that never have a body, whatever their header says.
bool hasNoBody(unsigned status)
{
    return isInterim(status) || status == 204 || status == 304;
}

}  // namespace

HttpResponseFramer::HttpResponseFramer() : parser_(std::make_unique<http_parser>())
{
    reset(false);
}

HttpResponseFramer::~HttpResponseFramer() = default;

void HttpResponseFramer::reset(bool headRequest)
{
    http_parser_init(parser_.get(), HTTP_RESPONSE);
    parser_->data = this;
    headRequest_ = headRequest;
    chunkDataEnd_.reset();
    done_ = false;
    keepAlive_ = false;
}

HttpResponseFramer::Result HttpResponseFramer::feed(const char* data, qsizetype size, qsizetype& pos)
{
    if (!chunkDataEnd_.resume(data + pos, data + size))
        return Result::Error;
    end_ = data + size;
    const size_t parsed = http_parser_execute(parser_.get(), &settings(), data + pos, static_cast<size_t>(size - pos));
    pos += static_cast<qsizetype>(parsed);
    const auto err = HTTP_PARSER_ERRNO(parser_.get());
    if (done_)
        return Result::MessageComplete;
    if (err != HPE_OK)
        return Result::Error;
    return Result::NeedMore;
}

bool HttpResponseFramer::finishAtEnd()
{
    if (done_)
        return true;
    if (HTTP_PARSER_ERRNO(parser_.get()) != HPE_OK)
        return false;
    // A zero-length feed tells the parser about the end of the connection; it
    // completes only an answer whose body runs to the end.
    http_parser_execute(parser_.get(), &settings(), nullptr, 0);
    return done_;
}

bool HttpResponseFramer::keepAlive() const
{
    return keepAlive_;
}

int HttpResponseFramer::onHeadersComplete(http_parser* parser)
{
    // 1 skips the body. An interim answer's Content-Length must not swallow
    // the final answer.
    return hasNoBody(parser->status_code) || framerOf(parser)->headRequest_ ? 1 : 0;
}

int HttpResponseFramer::onChunkHeader(http_parser* parser)
{
    framerOf(parser)->chunkDataEnd_.chunkStarts(parser->content_length);
    return 0;
}

int HttpResponseFramer::onBody(http_parser* parser, const char* at, size_t length)
{
    HttpResponseFramer* self = framerOf(parser);
    return self->chunkDataEnd_.data(at, length, self->end_) ? 0 : 1;
}

int HttpResponseFramer::onMessageComplete(http_parser* parser)
{
    if (isInterim(parser->status_code))
        return 0;
    HttpResponseFramer* self = framerOf(parser);
    self->done_ = true;
    self->keepAlive_ = http_should_keep_alive(parser) != 0;
    http_parser_pause(parser, 1);
    return 0;
}

const http_parser_settings& HttpResponseFramer::settings()
{
    static const http_parser_settings table = [] {
        http_parser_settings s;
        std::memset(&s, 0, sizeof s);
        s.on_headers_complete = &HttpResponseFramer::onHeadersComplete;
        s.on_chunk_header = &HttpResponseFramer::onChunkHeader;
        s.on_body = &HttpResponseFramer::onBody;
        s.on_message_complete = &HttpResponseFramer::onMessageComplete;
        return s;
    }();
    return table;
}

}  // namespace keldrin::enforcer
