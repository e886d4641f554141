// The order book on a PostgreSQL server, shared by several merchants: the same tables as the
// SQLite book plus the merchant of each exchange, one transaction per step, and a connection
// that is won back without stalling the merchant when the server goes away.
#pragma once

#include "orders/BookFault.h"
#include "orders/OrderBook.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>

struct pg_conn;

namespace velkor {

class TPgOrderBook final : public IOrderBook {
public:
    // The schema this program writes, numbered as the SQLite book's; a book with a higher
    // number is refused.
    static constexpr int kSchemaVersion = 2;
    // Steps kept in memory while the server is away; one more is refused as a fault of the book.
    static constexpr std::size_t kMaxPending = 10000;
    // The first wait before connecting again, doubled after each failure up to the longest.
    static constexpr std::chrono::milliseconds kFirstBackoff{250};
    static constexpr std::chrono::milliseconds kLongestBackoff{30000};
    // How long one Tick may wait on the server while connecting again.
    static constexpr std::chrono::milliseconds kConnectSlice{100};

    // A line for the merchant's log (UTF-8): the connection lost, and won back.
    using TNotice = std::function<void(const std::string& line)>;

    // Connects to the server at `uri` (libpq's syntax, its environment variables and
    // ~/.pgpass). A writer brings the schema up to date and holds the merchant's name
    // `merchant` (none for a copy) for as long as it is connected, so that a second merchant of
    // the same name is refused. A reader's session is read-only. Raises EOrderBook.
    TPgOrderBook(std::string uri, TBookAccess access, std::string merchant = {},
                 TNotice notice = {});
    ~TPgOrderBook() override;
    TPgOrderBook(const TPgOrderBook&) = delete;
    TPgOrderBook& operator=(const TPgOrderBook&) = delete;

    // While the server is away, Begin gives a provisional (negative) id; steps recorded under
    // it are written under the exchange's real id once the server is back.
    std::int64_t Begin(const TNewExchange& exchange) override;
    void Record(const TStep& step) override;
    std::vector<TExchange> Exchanges(const TQuery& query = {}) override;
    std::optional<TExchangeDetail> Detail(std::int64_t id) override;
    std::vector<std::int64_t> Import(const std::vector<TExchangeDetail>& exchanges) override;
    // Only this merchant's open exchanges: the other merchants' are still being served.
    int InterruptOpen(std::int64_t at) override;
    bool Tick() override;

    // The URI with its password masked, as logs and messages show it.
    const std::string& Location() const { return FLocation; }
    bool Connected() const { return FConn != nullptr && !FConnecting; }
    std::size_t Pending() const { return FPending.size(); }

private:
    struct TPending {
        bool IsBegin = false;
        std::int64_t Provisional = 0; // of a Begin
        TNewExchange Exchange;
        TStep Step;
    };
    class TResult;

    void ConnectNow();
    void SetUp(bool first);
    void Migrate();
    void CheckReadable();
    void StartConnect();
    bool DriveConnect();
    void Lost(const std::string& reason);
    void Failed();
    bool Flush();
    void Keep(TPending pending);
    template <class Read> auto Reading(Read&& read);
    static TExchange ReadExchange(const TResult& row, int r);
    std::int64_t WriteBegin(const TNewExchange& e);
    void WriteStep(const TStep& s);
    void Exec(const char* sql);
    TResult Run(const char* sql, const std::vector<std::optional<std::string>>& params);
    [[noreturn]] void Fail(const std::string& what, const std::string& message,
                           const char* state) const;
    template <class Work> auto Transaction(Work&& work);
    void Require() const;
    std::int64_t RealId(std::int64_t id) const;

    std::string FUri;
    std::string FLocation;
    TBookAccess FAccess;
    std::string FMerchant;
    TNotice FNotice;
    pg_conn* FConn = nullptr;
    bool FConnecting = false;
    int FPollState = 0;
    std::chrono::steady_clock::time_point FConnectStarted;
    std::chrono::steady_clock::time_point FNextAttempt;
    std::chrono::milliseconds FBackoff = kFirstBackoff;
    std::deque<TPending> FPending;
    std::int64_t FNextProvisional = 0;
    // Provisional ids and the real ids their exchanges were written under.
    std::unordered_map<std::int64_t, std::int64_t> FWritten;
    bool FLostShown = false;
};

} // namespace velkor
