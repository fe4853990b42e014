/*
 * Serialises a list of account policies into length-prefixed frames for the control channel, and
 * reads them back. encodePolicyFrame writes a 4-byte big-endian payload length, then a version, a
 * count and each policy through QDataStream. PolicyFrameReader collects arriving bytes and, on
 * each call to next, cuts off at most one whole frame and decodes it. Both sides must write and
 * read the policy fields in the same order and with the same stream version.
 */
#include "guard/webfilter/AccountWebPolicy.h"

#include "shared/webfilter/HostRules.h"

#include <QDataStream>
#include <QIODevice>

namespace keldrin::guard {

namespace {

// Written into every frame, and any other value makes the reader reject the frame.
constexpr quint32 kFrameVersion = 1;
constexpr qsizetype kLengthBytes = 4;

QDataStream& operator<<(QDataStream& out, const AccountWebPolicy& policy)
{
    // The field order here must match operator>> exactly, because the stream carries no field
    // names.
    return out << static_cast<quint32>(policy.uid) << policy.name << policy.trafficLimitOn << policy.trafficLimitMB
               << policy.allowOnlySites << policy.allowedSites << policy.ruleLists << policy.internetHoursOn
               << policy.hoursBeginMs << policy.hoursEndMs;
}

QDataStream& operator>>(QDataStream& in, AccountWebPolicy& policy)
{
    // The uid travels as a fixed 32-bit value, so both ends agree on its width whatever uid_t is.
    quint32 uid = 0;
    in >> uid >> policy.name >> policy.trafficLimitOn >> policy.trafficLimitMB >> policy.allowOnlySites
        >> policy.allowedSites >> policy.ruleLists >> policy.internetHoursOn >> policy.hoursBeginMs >> policy.hoursEndMs;
    policy.uid = static_cast<uid_t>(uid);
    return in;
}

}  // namespace

bool limitedToAllowedSites(const AccountWebPolicy& policy)
{
    return policy.allowOnlySites && AllowedSites(policy.allowedSites).any();
}

QByteArray encodePolicyFrame(const QList<AccountWebPolicy>& policies)
{
    // Four zero bytes hold the place of the length, which is known only after the payload is
    // written.
    QByteArray frame(kLengthBytes, '\0');
    {
        QDataStream out(&frame, QIODevice::WriteOnly | QIODevice::Append);
        // Pinning the stream version keeps the encoding the same on both ends of the channel.
        out.setVersion(QDataStream::Qt_6_4);
        out << kFrameVersion << static_cast<quint32>(policies.size());
        for (const AccountWebPolicy& policy : policies)
            out << policy;
    }
    const quint32 length = static_cast<quint32>(frame.size() - kLengthBytes);
    // Big-endian: a length of 0x00012345 gives the bytes 00 01 23 45.
    for (int i = 0; i < kLengthBytes; ++i)
        frame[i] = static_cast<char>(length >> (8 * (kLengthBytes - 1 - i)));
    return frame;
}

std::optional<QList<AccountWebPolicy>> PolicyFrameReader::next(QString* error)
{
    if (buffer_.size() < kLengthBytes)
        return std::nullopt;
    quint32 length = 0;
    for (int i = 0; i < kLengthBytes; ++i)
        length = length << 8 | static_cast<quint8>(buffer_[i]);
    // Checked from the header alone, so a frame claiming too much fails at once instead of being
    // buffered. The buffer is left as it is.
    if (length > kMaxFrameBytes) {
        *error = QStringLiteral("a policy frame of %1 bytes is too large").arg(length);
        return std::nullopt;
    }
    if (buffer_.size() - kLengthBytes < length)
        return std::nullopt;
    QByteArray payload = buffer_.sliced(kLengthBytes, length);
    // The frame is removed before decoding, so the next call starts at the following frame even
    // when this one is unreadable.
    buffer_.remove(0, kLengthBytes + length);

    QDataStream in(payload);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 version = 0;
    quint32 count = 0;
    in >> version >> count;
    QList<AccountWebPolicy> policies;
    // The loop stops at the first stream error, so a corrupt count cannot drive endless failed
    // reads.
    for (quint32 i = 0; in.status() == QDataStream::Ok && i < count; ++i) {
        AccountWebPolicy policy;
        in >> policy;
        policies.append(std::move(policy));
    }
    // Trailing bytes after the counted policies also make the frame unreadable.
    if (version != kFrameVersion || in.status() != QDataStream::Ok || !in.atEnd()) {
        *error = QStringLiteral("an unreadable policy frame");
        return std::nullopt;
    }
    return policies;
}

}  // namespace keldrin::guard
