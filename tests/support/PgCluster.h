// A throwaway PostgreSQL cluster for one test process: made with initdb in a private temporary
// folder, run by an unprivileged user when the tests run as root, reached only through a Unix
// socket in that folder (no TCP port, so runs side by side never collide), and removed with the
// folder at the end. Stop and Start let a test take the server away and bring it back.
#pragma once

#include <string>
#include <sys/types.h>

namespace velkor::test {

class PgCluster {
public:
    // Makes and starts the cluster with a database "velkor" for the user "velkor"; raises
    // std::runtime_error (with the server's log) when it cannot.
    PgCluster();
    ~PgCluster();
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    // The URI of `database` on this cluster, as VELKOR_ORDERS_DB takes it.
    std::string Uri(const std::string& database = "velkor") const;
    // Makes a fresh empty database and gives its URI.
    std::string NewDatabase(const std::string& name);
    // Runs `sql` in `database` (raises std::runtime_error with the server's message).
    void Execute(const std::string& sql, const std::string& database = "velkor") const;
    // The first column of the first row that `sql` gives, empty when there is none.
    std::string Query(const std::string& sql, const std::string& database = "velkor") const;

    // Fast shutdown (open connections are ended), waiting until the server has gone.
    void Stop();
    // Starts the stopped server again and waits until it takes connections.
    void Start();
    bool Running() const { return FPid > 0; }
    const std::string& Folder() const { return FFolder; }

    // The folder of the server's programs (/usr/lib/postgresql/N/bin, the highest N), empty
    // when the server is not installed.
    static std::string BinFolder();

private:
    void RunAsOwner(const std::string& program, const std::string& args, bool wait);
    void WaitReady();
    std::string Log() const;

    std::string FBin;
    std::string FFolder;
    pid_t FPid = -1;
};

} // namespace velkor::test
