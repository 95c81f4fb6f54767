// Desktop notifications for Linux desktops, sent to the notification server on
// the user's session bus by `gdbus call` (GLib's tool, beside the `gio` that
// opens files), so that no desktop library is linked and a missing bus or
// server costs nothing but a child that fails. Nothing here reports an error:
// a notification that cannot be shown leaves the link as it would be without.
//
// The download's thread is never held up by the server: the progress
// notification's call runs as a child whose reply (the id that later updates
// replace and the close names) is read when the next figures come. One such
// call is under way at a time, so that an update can never reach the server
// after the close; figures that come while one is under way wait for the next
// second. Only the close waits for the call under way, for at most what is
// left of its 2 s. The close and the failure are sent without waiting.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "env.h"
#include "file_paths.h"
#include "launcher.h"
#include "platform/freedesktop/feedback_args_freedesktop.h"
#include "platform_feedback.h"
#include "unique_fd.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long a call may take: gdbus's own limit for the reply. This process never
// waits longer for one, and ends one that it finds still running after it.
constexpr auto kCallLimit = std::chrono::seconds(2);

// A started gdbus: its id, the end of its time, and, when its reply is wanted,
// the read end of its standard output and what it has written there.
struct Call {
  pid_t Pid = -1;
  Clock::time_point Deadline;
  UniqueFd Out;  // non-blocking; closed once the child has closed its end
  std::string Reply;
};

// What one process's notifications hold between calls.
struct Notifier {
  std::vector<Call> unattended;  // calls whose reply nobody reads: reaped, or ended at their time
  std::optional<Call> pending;   // the progress call whose reply is awaited
  uint32_t progressId = 0;       // the progress notification shown, 0 when none
  bool progressGaveUp = false;   // this download's progress shows no more
};

// A session bus to talk to: its address in the environment, or the socket at
// the runtime folder's "bus" that GLib takes in its place. Without either, GLib
// would start a bus of its own through dbus-launch, which nothing here wants.
bool sessionBusKnown() {
  if (envValue("DBUS_SESSION_BUS_ADDRESS")) return true;
  std::optional<std::string> runtime = envValue("XDG_RUNTIME_DIR");
  if (!runtime) return false;
  struct stat st;
  return stat(joinPath(*runtime, "bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// Starts gdbus with args, as the launcher starts programs (launcher.h's
// startChild): standard output into a pipe when wantReply, else /dev/null.
// Nothing when it cannot start.
std::optional<Call> startCall(const std::vector<std::string>& args, bool wantReply) {
  Call call;
  UniqueFd writeEnd;
  if (wantReply) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    call.Out.reset(fds[0]);
    writeEnd.reset(fds[1]);
    int fl = fcntl(call.Out.get(), F_GETFL);
    if (fl < 0 || fcntl(call.Out.get(), F_SETFL, fl | O_NONBLOCK) != 0) return std::nullopt;
  }
  Result<pid_t> started = startChild("gdbus", args, {writeEnd.get(), -1});
  if (!started.ok()) return std::nullopt;
  call.Pid = started.value;
  call.Deadline = Clock::now() + kCallLimit;
  return call;
}

// Takes what the child has written so far; closes the pipe at its end.
void readReply(Call& call) {
  while (call.Out.valid()) {
    char buf[256];
    ssize_t n = read(call.Out.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {
      call.Out.reset();
      return;
    }
    // A reply is one short line; more is no reply of Notify's.
    if (call.Reply.size() < 4096) call.Reply.append(buf, static_cast<size_t>(n));
  }
}

enum class CallEnd { Running, Succeeded, Failed };

// Whether the call has ended, and how: succeeded when gdbus exited 0. A call
// past its deadline is killed and counts as failed (the caller keeps it among
// the unattended until it is reaped).
CallEnd checkCall(Call& call) {
  readReply(call);
  int status = 0;
  pid_t r;
  do {
    r = waitpid(call.Pid, &status, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == call.Pid) {
    call.Pid = -1;
    readReply(call);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? CallEnd::Succeeded : CallEnd::Failed;
  }
  if (r < 0) {
    call.Pid = -1;
    return CallEnd::Failed;
  }
  if (Clock::now() >= call.Deadline) {
    kill(call.Pid, SIGKILL);
    return CallEnd::Failed;
  }
  return CallEnd::Running;
}

// Waits for the call to end, never past its deadline.
CallEnd awaitCall(Call& call) {
  for (;;) {
    CallEnd end = checkCall(call);
    if (end != CallEnd::Running) return end;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(call.Deadline - Clock::now());
    // The pipe tells when output or its end comes; once it is closed, the exit
    // comes right after, looked for every few milliseconds.
    int ms = static_cast<int>(std::max<long long>(left.count(), 0));
    if (call.Out.valid()) {
      pollfd p{call.Out.get(), POLLIN, 0};
      poll(&p, 1, ms);
    } else {
      poll(nullptr, 0, std::min(ms, 5));
    }
  }
}

// Collects the unattended calls that have ended, and ends those past their time.
void reapUnattended(Notifier& n) {
  std::erase_if(n.unattended, [](Call& call) {
    if (call.Pid < 0) return true;
    int status;
    pid_t r;
    do {
      r = waitpid(call.Pid, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == call.Pid || r < 0) return true;
    if (Clock::now() >= call.Deadline) kill(call.Pid, SIGKILL);
    return false;
  });
}

void keepUnattended(Notifier& n, Call call) {
  call.Out.reset();
  if (call.Pid >= 0) n.unattended.push_back(std::move(call));
}

void sendUnattended(Notifier& n, const std::vector<std::string>& args) {
  if (std::optional<Call> call = startCall(args, false)) keepUnattended(n, std::move(*call));
}

// Settles the progress call under way, once it has ended or (with wait) at the
// latest by its deadline: its reply names the notification, and a call that
// failed means no server to show the rest to. False while it is still running.
bool settlePending(Notifier& n, bool wait) {
  if (!n.pending) return true;
  Call& call = *n.pending;
  CallEnd end = wait ? awaitCall(call) : checkCall(call);
  if (end == CallEnd::Running) return false;
  std::optional<uint32_t> id;
  if (end == CallEnd::Succeeded) id = parseNotifyReply(call.Reply);
  if (id) {
    n.progressId = *id;
  } else {
    n.progressGaveUp = true;
  }
  keepUnattended(n, std::move(call));
  n.pending.reset();
  return true;
}

void showProgress(Notifier& n, const DownloadProgress& p) {
  reapUnattended(n);
  if (!settlePending(n, false) || n.progressGaveUp) return;
  if (n.progressId == 0 && !sessionBusKnown()) {
    n.progressGaveUp = true;
    return;
  }
  Notification note{n.progressId, progressTitle(p), progressText(p), progressPercent(p)};
  n.pending = startCall(notifyCallArgs(note), true);
  if (!n.pending) n.progressGaveUp = true;
}

void endProgress(Notifier& n) {
  reapUnattended(n);
  settlePending(n, true);
  if (n.progressId != 0) sendUnattended(n, closeCallArgs(n.progressId));
  n.progressId = 0;
  n.progressGaveUp = false;
}

void showFailure(Notifier& n, const FailureNotice& f) {
  reapUnattended(n);
  if (!sessionBusKnown()) return;
  sendUnattended(n, notifyCallArgs(Notification{0, failureTitle(f), failureBody(f), {}}));
}

}  // namespace

Feedback platformFeedback() {
  auto n = std::make_shared<Notifier>();
  Feedback feedback;
  feedback.Progress = [n](const DownloadProgress& p) { showProgress(*n, p); };
  feedback.ProgressDone = [n] { endProgress(*n); };
  feedback.Failure = [n](const FailureNotice& f) { showFailure(*n, f); };
  return feedback;
}
