#pragma once
// The logins under way on one listener, by address, kept up to date as each connection
// changes, so that a new connection is counted and room made for it without a look at every
// connection. A login under way has not had its password checked; a silent one has not
// answered the PING either.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

namespace orv_server {

class LoginIndex {
public:
    enum class State { None, UnderWay, Silent };

    // Moves connection `id` of `address` from `from` to `to`.
    void Move(std::uint64_t id, const std::string& address, State from, State to);

    int UnderWay() const { return m_underWay; }
    int UnderWay(const std::string& address) const;
    // The silent login to close to make room: of the address holding the most silent ones
    // (between equals, the one whose oldest came first), its oldest; of `address` alone when
    // given. Ids grow in the order connections come. 0 when there is none.
    std::uint64_t RoomFrom(const std::string* address) const;
    void Clear();

private:
    struct Address {
        int underWay = 0;
        std::set<std::uint64_t> silent;  // oldest first
    };
    // (minus the silent count, the oldest silent id): the address to take room from first.
    using Rank = std::pair<int, std::uint64_t>;
    static Rank RankOf(const Address& a) { return {-static_cast<int>(a.silent.size()), *a.silent.begin()}; }

    int m_underWay = 0;
    std::unordered_map<std::string, Address> m_addresses;
    std::map<Rank, std::string> m_ranked;  // addresses with silent logins
};

}  // namespace orv_server
