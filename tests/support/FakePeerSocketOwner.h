#pragma once

#include "platform/os/PeerSocketOwner.h"

#include <unistd.h>

#include <utility>
#include <vector>

namespace keldrin::test {

// Owners of peer sockets as the test sets them; records every question.
class FakePeerSocketOwner final : public PeerSocketOwner {
public:
    std::optional<uid_t> ownerOfPeer(const TcpConnectionEnds& ends) override
    {
        asked.push_back(ends);
        for (const auto& [known, uid] : owners)
            if (known == ends)
                return uid;
        return otherConnections;
    }

    std::vector<std::pair<TcpConnectionEnds, uid_t>> owners;  // answers for these ends
    std::optional<uid_t> otherConnections = ::getuid();  // the answer for all others
    std::vector<TcpConnectionEnds> asked;
};

}  // namespace keldrin::test
