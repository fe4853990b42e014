#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <optional>

namespace keldrin::guard {

// What the transparent listener judges one restricted account's connections
// by: the account's filter settings with its content rules read out of their
// files. The guard makes it from the account's Users row; it is all that
// crosses from the guard to the listener.
struct AccountWebPolicy {
    uid_t uid = 0;
    QString name;  // the account name (the Users row's key and the traffic count's)
    bool trafficLimitOn = false;  // EnableTrafLimits
    double trafficLimitMB = 0.0;  // TrafLimit
    bool allowOnlySites = false;  // AllowOnlySites
    QStringList allowedSites;  // the items of EnabledSites, as stored
    // The content rule lists the account's selection loads, in the order of
    // their files: b1..b8, then OwnContent.rules (a list not selected is empty).
    QList<QStringList> ruleLists;
    bool internetHoursOn = false;  // EnableInetTIme
    qint64 hoursBeginMs = 0;  // InetTimeBegin, milliseconds as stored
    qint64 hoursEndMs = 0;  // InetTimeEnd

    bool operator==(const AccountWebPolicy&) const = default;
};

// Whether the account may open only its allowed sites: AllowOnlySites with at
// least one non-empty site (the allowed-sites check runs only then). Such an
// account's every TCP connection goes through the listener, and a named host
// must resolve to the address the connection goes to.
bool limitedToAllowedSites(const AccountWebPolicy& policy);

// The policies as one frame of the control channel: a 4-byte big-endian
// length, then the list.
QByteArray encodePolicyFrame(const QList<AccountWebPolicy>& policies);

// Reads the frames of the control channel as its bytes arrive.
class PolicyFrameReader {
public:
    // A frame larger than this is an error (rule files of some MiB fit).
    static constexpr qsizetype kMaxFrameBytes = 64 * 1024 * 1024;

    void append(QByteArrayView bytes) { buffer_.append(bytes); }
    // The next whole frame's policies; nullopt while none is complete. Sets
    // `error` (and yields nullopt) on a frame that is too large or unreadable;
    // the channel is then unusable.
    std::optional<QList<AccountWebPolicy>> next(QString* error);

private:
    QByteArray buffer_;
};

}  // namespace keldrin::guard
