// CUPS queues as printers, through libcups: the queue's state read with
// IPP Get-Printer-Attributes before printing, the report sent as one raw
// job. Built when libcups is there (INVOICE_HAVE_CUPS).
#include <memory>
#include <optional>
#include <string>

#include "routing/ports.h"

#ifdef INVOICE_HAVE_CUPS
#include <cups/cups.h>
#endif

namespace inv {

#ifdef INVOICE_HAVE_CUPS

namespace {

// Lets unique_ptr close the connection on every return path.
struct HttpClose {
  void operator()(http_t* h) const { httpClose(h); }
};
using Http = std::unique_ptr<http_t, HttpClose>;

struct IppFree {
  void operator()(ipp_t* i) const { ippDelete(i); }
};
using Ipp = std::unique_ptr<ipp_t, IppFree>;

// A connection to the CUPS server of this user (CUPS_SERVER, client.conf,
// else the local scheduler, looked up afresh each time); nullptr when none
// answers within 3 s.
Http Connect() {
  // A null name drops the server libcups remembers, so cupsServer() reads the environment and
  // client.conf again. Without it a CUPS_SERVER set while the program runs could go unnoticed.
  cupsSetServer(nullptr);
  return Http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 3000,
                           nullptr));
}

// The name is percent-encoded, so "front desk" becomes "/printers/front%20desk". The host
// "localhost" only names the queue inside the request; the connection decides which server is
// asked.
std::string QueueUri(const std::string& queue) {
  char uri[1024];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                   "/printers/%s", queue.c_str());
  return uri;
}

// The document of one job, sent over the connection it was started on. A job number other than 0
// means the job is not finished yet, and the destructor acts on that.
class CupsOutput : public Output {
 public:
  CupsOutput(Http http, std::string queue, int job)
      : http_(std::move(http)), queue_(std::move(queue)), job_(job) {}
  ~CupsOutput() override {
    // A job left unfinished (the print was cancelled) is taken back.
    if (job_ != 0 && http_) cupsCancelJob2(http_.get(), queue_.c_str(), job_, 0);
  }

 protected:
  size_t raw_write(const char* data, size_t n) override {
    // HTTP_STATUS_CONTINUE means the server wants more data. A block counts as taken whole or not
    // at all, so after a failure Output keeps all of it.
    if (cupsWriteRequestData(http_.get(), data, n) != HTTP_STATUS_CONTINUE) {
      fail(PortState::kIoError, cupsLastErrorString());
      return 0;
    }
    return n;
  }
  bool raw_close() override {
    ipp_status_t s = cupsFinishDocument(http_.get(), queue_.c_str());
    // The IPP success codes end at this value, so a job accepted with some attributes ignored
    // passes too. On failure the job number stays set and the destructor cancels the job.
    if (s > IPP_STATUS_OK_CONFLICTING) {
      fail(PortState::kIoError, cupsLastErrorString());
      return false;
    }
    // From here the job belongs to the spooler; without this the destructor would cancel a good
    // print.
    job_ = 0;
    return true;
  }

 private:
  Http http_;
  std::string queue_;
  int job_;
};

// Keeps only the queue name. Each status check and each print makes its own connection, so a
// scheduler restarted in between does no harm.
class CupsPrinter : public Printer {
 public:
  explicit CupsPrinter(std::string queue) : queue_(std::move(queue)) {}
  std::string where() const override { return "CUPS queue " + queue_; }

  PortState status(std::string* detail) override {
    auto say = [&](std::string text) {
      if (detail) *detail = std::move(text);
    };
    Http http = Connect();
    if (!http) {
      say("No CUPS server answers");
      return PortState::kIoError;
    }
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    std::string uri = QueueUri(queue_);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    static const char* const kAttrs[] = {"printer-state", "printer-state-reasons",
                                         "printer-is-accepting-jobs"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr,
                  kAttrs);
    // cupsDoRequest frees the request whatever the outcome, so only the response needs an owner.
    Ipp response(cupsDoRequest(http.get(), request, "/"));
    if (!response || ippGetStatusCode(response.get()) > IPP_STATUS_OK_CONFLICTING) {
      say(cupsLastErrorString());
      return PortState::kIoError;
    }
    // Stays idle, and so ready, if the reply has no printer-state.
    int state = IPP_PSTATE_IDLE;
    if (ipp_attribute_t* a = ippFindAttribute(response.get(), "printer-state", IPP_TAG_ENUM))
      state = ippGetInteger(a, 0);
    bool paper = false;
    std::string reasons;
    if (ipp_attribute_t* a =
            ippFindAttribute(response.get(), "printer-state-reasons", IPP_TAG_KEYWORD)) {
      for (int i = 0; i < ippGetCount(a); ++i) {
        std::string r = ippGetString(a, i, nullptr);
        if (r == "none") continue;
        // Compared by prefix because IPP reasons may end in a severity: "media-empty-error" counts
        // as out of paper, "media-low" does not.
        if (r.rfind("media-empty", 0) == 0 || r.rfind("media-needed", 0) == 0) paper = true;
        reasons += (reasons.empty() ? "" : ", ") + r;
      }
    }
    // A reply without this attribute counts as accepting. The test comes before the paper test, so
    // a queue that both rejects jobs and lacks paper is reported as rejecting.
    if (ipp_attribute_t* a =
            ippFindAttribute(response.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
        a && !ippGetBoolean(a, 0)) {
      say("The queue does not accept jobs");
      return PortState::kIoError;
    }
    if (paper) {
      say(reasons);
      return PortState::kOutOfPaper;
    }
    // A queue printing another job takes ours after it: the spooler is
    // there for that, so it is not busy in the not-ready sense.
    // A stopped (disabled) queue would take the job and hold it.
    if (state == IPP_PSTATE_STOPPED) {
      say("Stopped" + (reasons.empty() ? std::string() : " (" + reasons + ")"));
      return PortState::kIoError;
    }
    return PortState::kReady;
  }

  // Creates the job first, then starts its only document. The cancel callback is not used; a print
  // is cancelled by destroying the stream before it is finished.
  std::unique_ptr<Output> open(std::string* error, std::function<bool()>) override {
    Http http = Connect();
    if (!http) {
      if (error) *error = "CUPS " + queue_ + ": no CUPS server answers";
      return nullptr;
    }
    int job = cupsCreateJob(http.get(), queue_.c_str(), "invoice report", 0, nullptr);
    if (job == 0) {
      if (error) *error = "CUPS " + queue_ + ": " + cupsLastErrorString();
      return nullptr;
    }
    // The raw format keeps the CUPS filters away from the printer's control bytes; the 1 marks
    // this as the job's last document.
    if (cupsStartDocument(http.get(), queue_.c_str(), job, "report", CUPS_FORMAT_RAW, 1) !=
        HTTP_STATUS_CONTINUE) {
      // The message is fetched before the cancel, which would replace the last error with its own
      // result.
      if (error) *error = "CUPS " + queue_ + ": " + cupsLastErrorString();
      cupsCancelJob2(http.get(), queue_.c_str(), job, 0);
      return nullptr;
    }
    return std::make_unique<CupsOutput>(std::move(http), queue_, job);
  }

 private:
  std::string queue_;
};

}  // namespace

bool CupsSupported() { return true; }

std::unique_ptr<Printer> MakeCupsPrinter(const std::string& queue) {
  return std::make_unique<CupsPrinter>(queue);
}

std::optional<std::string> CupsDefaultQueue() {
  Http http = Connect();
  if (!http) return std::nullopt;
  cups_dest_t* dests = nullptr;
  int n = cupsGetDests2(http.get(), &dests);
  std::optional<std::string> name;
  // The name is copied into the string before the list that holds it is freed. With no default
  // queue the result stays empty.
  if (cups_dest_t* d = cupsGetDest(nullptr, nullptr, n, dests)) name = d->name;
  cupsFreeDests(n, dests);
  return name;
}

#else

bool CupsSupported() { return false; }
// Gives nullptr, so CupsSupported() has to be asked first, as MakePrinter does.
std::unique_ptr<Printer> MakeCupsPrinter(const std::string&) { return nullptr; }
std::optional<std::string> CupsDefaultQueue() { return std::nullopt; }

#endif

}  // namespace inv
