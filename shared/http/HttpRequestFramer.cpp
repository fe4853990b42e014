/*
 * Frames HTTP/1.x requests for the proxy on top of http_parser and refuses header forms that two
 * readers could frame differently. feed runs scanHeader over the raw bytes and gives the parser no
 * more than the header. The callbacks record the URL and fields as offsets into the fed buffer. At
 * the header's end, finishHeader copies the header, builds views into the copy and checks the
 * framing fields. Later feeds pass the body, with ChunkDataEnd checking chunk endings, and
 * nextMessage must run after MessageComplete before the next request.
 */
#include "shared/http/HttpRequestFramer.h"

#include <http_parser.h>

#include <climits>
#include <cstring>

namespace keldrin {

namespace {

HttpRequestFramer* framerOf(http_parser* parser)
{
    // The constructor stores this in parser->data, which is how the static callbacks reach their
    // framer.
    return static_cast<HttpRequestFramer*>(parser->data);
}

bool equalsNoCase(QByteArrayView a, const char* b)
{
    // True only when the whole view equals b, ignoring ASCII letter case; a prefix does not match.
    return qstrnicmp(a.data(), a.size(), b) == 0;
}

QByteArrayView trimmed(QByteArrayView v)
{
    // Only spaces and tabs are stripped, unlike QByteArrayView::trimmed, which strips every
    // whitespace character.
    while (!v.isEmpty() && (v.front() == ' ' || v.front() == '\t'))
        v = v.sliced(1);
    while (!v.isEmpty() && (v.back() == ' ' || v.back() == '\t'))
        v.chop(1);
    return v;
}

// Whether a Connection line's value names a field that frames the body.
bool namesBodyFraming(QByteArrayView value)
{
    while (!value.isEmpty()) {
        const qsizetype comma = value.indexOf(',');
        // Trimmed as rewriteRequestHeader trims the names it drops.
        const QByteArrayView token = (comma < 0 ? value : value.first(comma)).trimmed();
        value = comma < 0 ? QByteArrayView() : value.sliced(comma + 1);
        if (equalsNoCase(token, "content-length") || equalsNoCase(token, "transfer-encoding"))
            return true;
    }
    return false;
}

}  // namespace

HttpRequestFramer::HttpRequestFramer() : parser_(std::make_unique<http_parser>())
{
    http_parser_init(parser_.get(), HTTP_REQUEST);
    parser_->data = this;
    spans_.reserve(16);
    fields_.reserve(16);
}

HttpRequestFramer::~HttpRequestFramer() = default;

bool HttpRequestFramer::inHeader() const
{
    // headerStart_ is set by the first byte that is not part of a leading empty line, so blank
    // lines before a request do not count as header.
    return !inBody_ && headerStart_ >= 0;
}

HttpRequestFramer::Result HttpRequestFramer::feed(const char* data, qsizetype size, qsizetype& pos)
{
    base_ = data;
    // Reset on every feed. Only scanHeader's field-count check changes it, so every other refusal
    // reads as Malformed.
    refusal_ = Refusal::Malformed;
    qsizetype limit = size;
    if (!inBody_) {
        if (const Result scan = scanHeader(data + pos, size - pos, limit); scan == Result::Error)
            return scan;
        // scanHeader counts from data + pos, and adding pos makes limit an offset in data. The
        // parser therefore never sees bytes past the header's empty line in this call, and the
        // body waits for the next feed.
        limit += pos;
    } else if (!chunkDataEnd_.resume(data + pos, data + size)) {
        // chunk data not followed by CR LF
        return Result::Error;
    }
    // onBody checks a chunk's CR LF only up to end_; resume checks the rest at the start of the
    // next feed.
    end_ = data + limit;
    // onHeadersComplete paused the parser at the end of the header. Unpausing here lets the body
    // through on the feed after HeaderComplete.
    if (inBody_ && HTTP_PARSER_ERRNO(parser_.get()) == HPE_PAUSED)
        http_parser_pause(parser_.get(), 0);
    headerDone_ = messageDone_ = false;
    const size_t parsed = http_parser_execute(parser_.get(), &settings(), data + pos, static_cast<size_t>(limit - pos));
    pos += static_cast<qsizetype>(parsed);
    const auto err = HTTP_PARSER_ERRNO(parser_.get());
    if (err != HPE_OK && err != HPE_PAUSED) {
        return Result::Error;
    }
    if (headerDone_) {
        // Paused on the header's last LF, which is not consumed yet.
        headerEnd_ = pos + 1;
        inBody_ = true;
        if (!finishHeader(data))
            return Result::Error;
        return Result::HeaderComplete;
    }
    if (messageDone_)
        return Result::MessageComplete;
    if (!inBody_ && limit < size) {
        // The scan saw the empty line but the parser did not finish the header.
        return Result::Error;
    }
    return Result::NeedMore;
}

// Checks the header bytes data[0, size) before the parser sees them. Sets limit
// to the number of bytes that belong to the header (all when it goes on).
HttpRequestFramer::Result HttpRequestFramer::scanHeader(const char* data, qsizetype size, qsizetype& limit)
{
    // Offsets such as headerStart_ count from the start of the buffer given to feed. Every feed of
    // one message must therefore pass a buffer that holds the earlier bytes at the same offsets.
    const qsizetype base = data - base_;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        if (c == '\0') {
            // NUL byte in header
            return Result::Error;
        }
        if (prev_ == '\r' && c != '\n') {
            // bare CR in header
            return Result::Error;
        }
        if (c == '\n' && prev_ != '\r') {
            // bare LF in header
            return Result::Error;
        }
        prev_ = c;
        if (headerStart_ < 0) {
            // Empty lines before a request are allowed and skipped.
            if (c == '\r' || c == '\n')
                continue;
            headerStart_ = base + i;
        }
        if ((base + i) - headerStart_ >= maxHeaderBytes) {
            // header too large
            return Result::Error;
        }
        if (c == '\n') {
            // lineLength_ counts the CR but not the LF, so an empty line has length 1. For "GET /
            // HTTP/1.1\r\n\r\n" the second LF ends the header, and limit includes it.
            if (lineLength_ == 1 && lines_ > 0) {
                limit = i + 1;
                return Result::HeaderComplete;
            }
            ++lines_;
            lineLength_ = 0;
            // Checked after counting the line, so up to maxFields field lines pass and the next
            // one fails.
            if (lines_ - 1 > maxFields) {
                // too many header fields (the request line is not one)
                refusal_ = Refusal::TooManyFields;
                return Result::Error;
            }
            continue;
        }
        if (lineLength_ == 0 && lines_ > 0 && (c == ' ' || c == '\t')) {
            // folded header line
            return Result::Error;
        }
        ++lineLength_;
    }
    limit = size;
    return Result::NeedMore;
}

void HttpRequestFramer::addSpan(Part part, const char* at, size_t length)
{
    const qsizetype offset = at - base_;
    const auto len = static_cast<qsizetype>(length);
    if (part_ == part) {
        // The parser reports a piece cut by the end of a feed in several calls.
        Span& span = part == Part::Url ? urlSpan_ : part == Part::Name ? spans_.back().first : spans_.back().second;
        // The span runs from the first piece's start to this piece's end: "Ho" at offset 20, then
        // "st" at 22, give offset 20 and length 4.
        span.length = offset + len - span.offset;
        return;
    }
    // A new name gets an empty value at its own offset, which stands when no value call follows
    // the name.
    if (part == Part::Url)
        urlSpan_ = {offset, len};
    else if (part == Part::Name)
        spans_.push_back({{offset, len}, {offset, 0}});
    else
        spans_.back().second = {offset, len};
    part_ = part;
}

bool HttpRequestFramer::finishHeader(const char* data)
{
    // The copy means url_, host_ and fields_ view bytes the framer owns. They stay valid while the
    // caller's buffer changes, until nextMessage or the next header.
    header_ = QByteArray(data + headerStart_, headerEnd_ - headerStart_);
    const char* base = header_.constData();
    const auto view = [&](Span s) { return QByteArrayView(base + (s.offset - headerStart_), s.length); };
    url_ = view(urlSpan_);
    fields_.clear();
    host_ = {};
    int hosts = 0;
    int encodings = 0;
    bool contentLength = false;
    for (const auto& [name, value] : spans_) {
        const Field field{view(name), trimmed(view(value))};
        for (const char c : field.name) {
            if (c == ' ' || c == '\t') {
                // blank in header field name
                return false;
            }
        }
        if (equalsNoCase(field.name, "host")) {
            ++hosts;
            host_ = field.value;
        } else if (equalsNoCase(field.name, "transfer-encoding")) {
            ++encodings;
            if (!equalsNoCase(field.value, "chunked")) {
                // unsupported Transfer-Encoding
                return false;
            }
        } else if (equalsNoCase(field.name, "content-length")) {
            contentLength = true;
        } else if ((equalsNoCase(field.name, "connection") || equalsNoCase(field.name, "proxy-connection"))
                   && namesBodyFraming(field.value)) {
            // the line that frames the body would not be passed on
            return false;
        }
        fields_.push_back(field);
    }
    if (versionMajor() != 1) {
        // HTTP/0.9 and unknown versions
        return false;
    }
    if (hosts > 1) {
        // more than one Host line
        return false;
    }
    // Transfer-Encoding may appear once, not in HTTP/1.0 and not beside Content-Length. Otherwise
    // the body length would depend on which line a reader trusts.
    if (encodings > 1 || (encodings == 1 && (contentLength || versionMinor() == 0))) {
        // ambiguous message length
        return false;
    }
    return true;
}

void HttpRequestFramer::nextMessage()
{
    // Undoes the pause from onMessageComplete. While the parser is paused, http_parser_execute
    // parses nothing, so the next request would never be read.
    http_parser_pause(parser_.get(), 0);
    chunkDataEnd_.reset();
    inBody_ = false;
    headerStart_ = -1;
    lineLength_ = 0;
    lines_ = 0;
    prev_ = 0;
    part_ = Part::None;
    spans_.clear();
    fields_.clear();
    url_ = host_ = {};
    header_.clear();
}

QByteArrayView HttpRequestFramer::method() const
{
    return QByteArrayView(http_method_str(static_cast<http_method>(parser_->method)));
}

bool HttpRequestFramer::isConnect() const
{
    return parser_->method == HTTP_CONNECT;
}
bool HttpRequestFramer::isHead() const
{
    return parser_->method == HTTP_HEAD;
}
int HttpRequestFramer::versionMajor() const
{
    return parser_->http_major;
}
int HttpRequestFramer::versionMinor() const
{
    return parser_->http_minor;
}
bool HttpRequestFramer::keepAlive() const
{
    return http_should_keep_alive(parser_.get()) != 0;
}

bool HttpRequestFramer::hasBody() const
{
    // http_parser leaves ULLONG_MAX in content_length when the request gave no length.
    return (parser_->flags & F_CHUNKED) || (parser_->content_length > 0 && parser_->content_length != ULLONG_MAX);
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
    framerOf(parser)->headerDone_ = true;
    // Pausing stops the parser right after the header, so feed can return HeaderComplete before
    // any body byte is parsed.
    http_parser_pause(parser, 1);
    return 0;
}

int HttpRequestFramer::onChunkHeader(http_parser* parser)
{
    // During this callback, content_length holds the size of the chunk that starts.
    framerOf(parser)->chunkDataEnd_.chunkStarts(parser->content_length);
    return 0;
}

int HttpRequestFramer::onBody(http_parser* parser, const char* at, size_t length)
{
    HttpRequestFramer* self = framerOf(parser);
    // A non-zero return makes http_parser stop with a callback error, which feed reports as Error.
    return self->chunkDataEnd_.data(at, length, self->end_) ? 0 : 1;
}

int HttpRequestFramer::onMessageComplete(http_parser* parser)
{
    framerOf(parser)->messageDone_ = true;
    // Pausing keeps the bytes of a pipelined next request from being parsed into this message's
    // state.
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
        s.on_chunk_header = &HttpRequestFramer::onChunkHeader;
        s.on_body = &HttpRequestFramer::onBody;
        s.on_message_complete = &HttpRequestFramer::onMessageComplete;
        return s;
    }();
    return table;
}

}  // namespace keldrin
