#include "enforcer/proxy/HttpRequestFramer.h"

#include <http_parser.h>

#include <climits>
#include <cstring>

namespace keldrin::enforcer {

namespace {

HttpRequestFramer* framerOf(http_parser* parser)
{
    return static_cast<HttpRequestFramer*>(parser->data);
}

bool equalsNoCase(QByteArrayView a, const char* b)
{
    return qstrnicmp(a.data(), a.size(), b) == 0;
}

QByteArrayView trimmed(QByteArrayView v)
{
    while (!v.isEmpty() && (v.front() == ' ' || v.front() == '\t'))
        v = v.sliced(1);
    while (!v.isEmpty() && (v.back() == ' ' || v.back() == '\t'))
        v.chop(1);
    return v;
}

}  // namespace

HttpRequestFramer::HttpRequestFramer() : m_parser(std::make_unique<http_parser>())
{
    http_parser_init(m_parser.get(), HTTP_REQUEST);
    m_parser->data = this;
    m_spans.reserve(16);
    m_fields.reserve(16);
}

HttpRequestFramer::~HttpRequestFramer() = default;

bool HttpRequestFramer::inHeader() const
{
    return !m_inBody && m_headerStart >= 0;
}

HttpRequestFramer::Result HttpRequestFramer::feed(const char* data, qsizetype size, qsizetype& pos)
{
    m_base = data;
    qsizetype limit = size;
    if (!m_inBody) {
        if (const Result scan = scanHeader(data + pos, size - pos, limit); scan == Result::Error)
            return scan;
        limit += pos;
    }
    if (m_inBody && HTTP_PARSER_ERRNO(m_parser.get()) == HPE_PAUSED)
        http_parser_pause(m_parser.get(), 0);
    m_headerDone = m_messageDone = false;
    const size_t parsed = http_parser_execute(m_parser.get(), &settings(), data + pos,
                                              static_cast<size_t>(limit - pos));
    pos += static_cast<qsizetype>(parsed);
    const auto err = HTTP_PARSER_ERRNO(m_parser.get());
    if (err != HPE_OK && err != HPE_PAUSED) {
        return Result::Error;
    }
    if (m_headerDone) {
        // Paused on the header's last LF, which is not consumed yet.
        m_headerEnd = pos + 1;
        m_inBody = true;
        if (!finishHeader(data))
            return Result::Error;
        return Result::HeaderComplete;
    }
    if (m_messageDone)
        return Result::MessageComplete;
    if (!m_inBody && limit < size) {
        // The scan saw the empty line but the parser did not finish the header.
        return Result::Error;
    }
    return Result::NeedMore;
}

// Checks the header bytes data[0, size) before the parser sees them. Sets limit
// to the number of bytes that belong to the header (all when it goes on).
HttpRequestFramer::Result HttpRequestFramer::scanHeader(const char* data, qsizetype size,
                                                        qsizetype& limit)
{
    const qsizetype base = data - m_base;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        if (c == '\0') {
            // NUL byte in header
            return Result::Error;
        }
        if (m_prev == '\r' && c != '\n') {
            // bare CR in header
            return Result::Error;
        }
        if (c == '\n' && m_prev != '\r') {
            // bare LF in header
            return Result::Error;
        }
        m_prev = c;
        if (m_headerStart < 0) {
            // Empty lines before a request are allowed and skipped.
            if (c == '\r' || c == '\n')
                continue;
            m_headerStart = base + i;
        }
        if ((base + i) - m_headerStart >= maxHeaderBytes) {
            // header too large
            return Result::Error;
        }
        if (c == '\n') {
            if (m_lineLength == 1 && m_lines > 0) {
                limit = i + 1;
                return Result::HeaderComplete;
            }
            ++m_lines;
            m_lineLength = 0;
            continue;
        }
        if (m_lineLength == 0 && m_lines > 0 && (c == ' ' || c == '\t')) {
            // folded header line
            return Result::Error;
        }
        ++m_lineLength;
    }
    limit = size;
    return Result::NeedMore;
}

void HttpRequestFramer::addSpan(Part part, const char* at, size_t length)
{
    const qsizetype offset = at - m_base;
    const auto len = static_cast<qsizetype>(length);
    if (m_part == part) {
        // The parser reports a piece cut by the end of a feed in several calls.
        Span& span = part == Part::Url ? m_urlSpan
                     : part == Part::Name ? m_spans.back().first
                                          : m_spans.back().second;
        span.length = offset + len - span.offset;
        return;
    }
    if (part == Part::Url)
        m_urlSpan = {offset, len};
    else if (part == Part::Name)
        m_spans.push_back({{offset, len}, {offset, 0}});
    else
        m_spans.back().second = {offset, len};
    m_part = part;
}

bool HttpRequestFramer::finishHeader(const char* data)
{
    m_header = QByteArray(data + m_headerStart, m_headerEnd - m_headerStart);
    const char* base = m_header.constData();
    const auto view = [&](Span s) {
        return QByteArrayView(base + (s.offset - m_headerStart), s.length);
    };
    m_url = view(m_urlSpan);
    m_fields.clear();
    m_host = {};
    int hosts = 0;
    int encodings = 0;
    bool contentLength = false;
    for (const auto& [name, value] : m_spans) {
        const Field field{view(name), trimmed(view(value))};
        for (const char c : field.name) {
            if (c == ' ' || c == '\t') {
                // blank in header field name
                return false;
            }
        }
        if (equalsNoCase(field.name, "host")) {
            ++hosts;
            m_host = field.value;
        } else if (equalsNoCase(field.name, "transfer-encoding")) {
            ++encodings;
            if (!equalsNoCase(field.value, "chunked")) {
                // unsupported Transfer-Encoding
                return false;
            }
        } else if (equalsNoCase(field.name, "content-length")) {
            contentLength = true;
        }
        m_fields.push_back(field);
    }
    if (versionMajor() != 1) {
        // HTTP/0.9 and unknown versions
        return false;
    }
    if (hosts > 1) {
        // more than one Host line
        return false;
    }
    if (encodings > 1 || (encodings == 1 && (contentLength || versionMinor() == 0))) {
        // ambiguous message length
        return false;
    }
    return true;
}

void HttpRequestFramer::nextMessage()
{
    http_parser_pause(m_parser.get(), 0);
    m_inBody = false;
    m_headerStart = -1;
    m_lineLength = 0;
    m_lines = 0;
    m_prev = 0;
    m_part = Part::None;
    m_spans.clear();
    m_fields.clear();
    m_url = m_host = {};
    m_header.clear();
}

QByteArrayView HttpRequestFramer::method() const
{
    return QByteArrayView(http_method_str(static_cast<http_method>(m_parser->method)));
}

bool HttpRequestFramer::isConnect() const { return m_parser->method == HTTP_CONNECT; }
bool HttpRequestFramer::isHead() const { return m_parser->method == HTTP_HEAD; }
int HttpRequestFramer::versionMajor() const { return m_parser->http_major; }
int HttpRequestFramer::versionMinor() const { return m_parser->http_minor; }
bool HttpRequestFramer::keepAlive() const { return http_should_keep_alive(m_parser.get()) != 0; }

bool HttpRequestFramer::hasBody() const
{
    return (m_parser->flags & F_CHUNKED) ||
           (m_parser->content_length > 0 && m_parser->content_length != ULLONG_MAX);
}

int HttpRequestFramer::onUrl(http_parser* parser, const char* at, size_t length)
{
    framerOf(parser)->addSpan(Part::Url, at, length);
    return 0;
}

int HttpRequestFramer::onHeaderField(http_parser* parser, const char* at, size_t length)
{
    framerOf(parser)->addSpan(Part::Name, at, length);
    return 0;
}

int HttpRequestFramer::onHeaderValue(http_parser* parser, const char* at, size_t length)
{
    framerOf(parser)->addSpan(Part::Value, at, length);
    return 0;
}

int HttpRequestFramer::onHeadersComplete(http_parser* parser)
{
    framerOf(parser)->m_headerDone = true;
    http_parser_pause(parser, 1);
    return 0;
}

int HttpRequestFramer::onMessageComplete(http_parser* parser)
{
    framerOf(parser)->m_messageDone = true;
    http_parser_pause(parser, 1);
    return 0;
}

const http_parser_settings& HttpRequestFramer::settings()
{
    static const http_parser_settings table = [] {
        http_parser_settings s;
        std::memset(&s, 0, sizeof s);
        s.on_url = &HttpRequestFramer::onUrl;
        s.on_header_field = &HttpRequestFramer::onHeaderField;
        s.on_header_value = &HttpRequestFramer::onHeaderValue;
        s.on_headers_complete = &HttpRequestFramer::onHeadersComplete;
        s.on_message_complete = &HttpRequestFramer::onMessageComplete;
        return s;
    }();
    return table;
}

}  // namespace keldrin::enforcer
