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

}  // namespace

HttpResponseFramer::HttpResponseFramer() : m_parser(std::make_unique<http_parser>())
{
    reset(false);
}

HttpResponseFramer::~HttpResponseFramer() = default;

void HttpResponseFramer::reset(bool headRequest)
{
    http_parser_init(m_parser.get(), HTTP_RESPONSE);
    m_parser->data = this;
    m_headRequest = headRequest;
    m_done = false;
    m_keepAlive = false;
}

HttpResponseFramer::Result HttpResponseFramer::feed(const char* data, qsizetype size, qsizetype& pos)
{
    const size_t parsed = http_parser_execute(m_parser.get(), &settings(), data + pos,
                                              static_cast<size_t>(size - pos));
    pos += static_cast<qsizetype>(parsed);
    const auto err = HTTP_PARSER_ERRNO(m_parser.get());
    if (m_done)
        return Result::MessageComplete;
    if (err != HPE_OK)
        return Result::Error;
    return Result::NeedMore;
}

bool HttpResponseFramer::finishAtEnd()
{
    if (m_done)
        return true;
    if (HTTP_PARSER_ERRNO(m_parser.get()) != HPE_OK)
        return false;
    // A zero-length feed tells the parser about the end of the connection; it
    // completes only an answer whose body runs to the end.
    http_parser_execute(m_parser.get(), &settings(), nullptr, 0);
    return m_done;
}

bool HttpResponseFramer::keepAlive() const { return m_keepAlive; }

int HttpResponseFramer::onHeadersComplete(http_parser* parser)
{
    // Skips the body of an answer to HEAD; an interim answer has none anyway.
    return framerOf(parser)->m_headRequest && !isInterim(parser->status_code) ? 1 : 0;
}

int HttpResponseFramer::onMessageComplete(http_parser* parser)
{
    if (isInterim(parser->status_code))
        return 0;
    HttpResponseFramer* self = framerOf(parser);
    self->m_done = true;
    self->m_keepAlive = http_should_keep_alive(parser) != 0;
    http_parser_pause(parser, 1);
    return 0;
}

const http_parser_settings& HttpResponseFramer::settings()
{
    static const http_parser_settings table = [] {
        http_parser_settings s;
        std::memset(&s, 0, sizeof s);
        s.on_headers_complete = &HttpResponseFramer::onHeadersComplete;
        s.on_message_complete = &HttpResponseFramer::onMessageComplete;
        return s;
    }();
    return table;
}

}  // namespace keldrin::enforcer
