/*
 * Keeps two structures in step: each address's count and silent ids, and a ranking of the
 * addresses with silent ids, so that the login to close is read from the front of the ranking.
 */
#include "server/login_index.h"

namespace orv_server {

void LoginIndex::Move(std::uint64_t id, const std::string& address, State from, State to) {
    if (from == to) return;
    Address& a = m_addresses[address];
    // The rank is computed from the silent set, so the old entry must go before the set changes:
    // afterwards its key could no longer be worked out.
    if (!a.silent.empty()) m_ranked.erase(RankOf(a));
    if (from == State::Silent) a.silent.erase(id);
    if (to == State::Silent) a.silent.insert(id);
    if (!a.silent.empty()) m_ranked.emplace(RankOf(a), address);
    const int change = (to != State::None) - (from != State::None);
    a.underWay += change;
    m_underWay += change;
    if (a.underWay == 0 && a.silent.empty()) m_addresses.erase(address);
}

int LoginIndex::UnderWay(const std::string& address) const {
    const auto it = m_addresses.find(address);
    return it == m_addresses.end() ? 0 : it->second.underWay;
}

std::uint64_t LoginIndex::RoomFrom(const std::string* address) const {
    if (!address) return m_ranked.empty() ? 0 : m_ranked.begin()->first.second;
    const auto it = m_addresses.find(*address);
    return it == m_addresses.end() || it->second.silent.empty() ? 0 : *it->second.silent.begin();
}

void LoginIndex::Clear() {
    m_underWay = 0;
    m_addresses.clear();
    m_ranked.clear();
}

}  // namespace orv_server
