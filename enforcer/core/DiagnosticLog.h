#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

namespace keldrin {
class Clock;
}

namespace keldrin::enforcer {

// The enforcer's in-memory diagnostic log. It is never displayed; it keeps at most
// 100 lines: when a line has been added and the list then holds more, the whole
// list is emptied. Every line is also handed to the echo (standard error in the
// program), prefixed with the time, so an administrator can follow the enforcer;
// a line that repeats the previous one (its stamp aside) is not echoed again,
// and the count of such repeats is echoed once a different line comes.
class DiagnosticLog {
public:
    using Echo = std::function<void(const QString&)>;

    static constexpr int kMaxLines = 100;

    DiagnosticLog(const Clock& clock, Echo echo);

    void add(const QString& line);
    // STAMP + separator + text, STAMP being the date and time now in the
    // platform's default short-date plus long-time form.
    void addStamped(const QString& separator, const QString& text);
    // Adds `line` unless it is the line last added under `key` and not forgotten
    // since; returns whether it was added. A check that fails or acts the same
    // way tick after tick is so written once.
    bool addOnce(const QString& key, const QString& line);
    // The next addOnce under `key` adds its line whatever it is.
    void forget(const QString& key);
    const QStringList& lines() const { return lines_; }

private:
    // Keeps `line`; echoes it unless `text` equals the previous line's text.
    void append(const QString& line, const QString& text);
    void echo(const QString& text);

    const Clock& clock_;
    Echo echo_;
    QStringList lines_;
    QString lastText_;
    int repeats_ = 0;
    QHash<QString, QString> lastOnce_;  // addOnce: the last line of each key
};

}  // namespace keldrin::enforcer
