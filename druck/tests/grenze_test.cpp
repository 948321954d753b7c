// The run frame's child process: its memory bound, and what a child that dies leaves for the
// answer. And the platform fact the frame is built on: PDFium aborts when memory is refused.

#include <dlfcn.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bombe_pdf.hpp"
#include "main/lauf.hpp"
#include "wache/wache.hpp"

namespace quorva::druckhelfer {
namespace {

using std::chrono::milliseconds;
using test::Bombenseite;
using test::GIB;

const std::string INTERN = R"({"ok":false,"grund":"intern","text":"interner Fehler im Druckhelfer"})";

TEST(Kindprozess, ADeathWhilePdfiumWorksOnAPageIsThatPageNotReadable) {
  const auto a = mit_frist_ausfuehren(
      [](Frist) -> Ergebnis<std::string> {
        const Seitenmarke marke(7);
        std::abort();
      },
      milliseconds(20000));
  EXPECT_EQ(a.zeile, R"({"ok":false,"grund":"kein_pdf","text":"Seite 7 nicht lesbar"})");
  EXPECT_EQ(a.code, 5);

  // After the page, a death is a fault of the helper; so is a signal anywhere else.
  const auto danach = mit_frist_ausfuehren(
      [](Frist) -> Ergebnis<std::string> {
        { const Seitenmarke marke(2); }
        ::raise(SIGSEGV);
        return std::string("nie");
      },
      milliseconds(20000));
  EXPECT_EQ(danach.zeile, INTERN);
  EXPECT_EQ(danach.code, 10);
}

TEST(Kindprozess, MemoryBeyondTheBoundIsRefusedToTheWorkOnly) {
  if (!ADRESSRAUM_BEGRENZT) GTEST_SKIP() << "no address-space limit under the sanitizers";
  const auto a = mit_frist_ausfuehren(
      [](Frist) -> Ergebnis<std::string> {
        std::vector<char> gross(2 * GIB, 'x');  // more than the bound: refused
        return std::string(1, gross.back());
      },
      milliseconds(20000));
  EXPECT_EQ(a.zeile, INTERN);
  EXPECT_EQ(a.code, 10);
  rusage kinder{};
  ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &kinder), 0);
  EXPECT_LT(static_cast<std::uint64_t>(kinder.ru_maxrss) * 1024, ADRESSRAUM);

  // Below the bound the work gets what it asks for.
  const auto klein = mit_frist_ausfuehren(
      [](Frist) -> Ergebnis<std::string> {
        std::vector<char> v(256 << 20, 'y');
        return std::string(1, v.back());
      },
      milliseconds(20000));
  EXPECT_EQ(klein.zeile, "y");

  // The work runs under the bound and leaves no core file; this process keeps no limit.
  const auto grenzen = mit_frist_ausfuehren(
      [](Frist) -> Ergebnis<std::string> {
        rlimit as{};
        rlimit core{};
        ::getrlimit(RLIMIT_AS, &as);
        ::getrlimit(RLIMIT_CORE, &core);
        return std::to_string(as.rlim_cur) + " " + std::to_string(core.rlim_cur);
      },
      milliseconds(20000));
  EXPECT_EQ(grenzen.zeile, std::to_string(ADRESSRAUM) + " 0");
  rlimit eigene{};
  ASSERT_EQ(::getrlimit(RLIMIT_AS, &eigene), 0);
  EXPECT_EQ(eigene.rlim_cur, RLIM_INFINITY);
}

TEST(Kindprozess, AJobLeftOpenByADeadChildIsKnownToTheCaller) {
  const auto a = mit_frist_ausfuehren(
      [](Frist) -> Ergebnis<std::string> {
        offener_auftrag().store(41);
        ::_exit(3);
      },
      milliseconds(20000));
  EXPECT_EQ(a.code, 10);
  EXPECT_EQ(offener_auftrag().load(), 41);
  // The next run starts from none.
  const auto b = mit_frist_ausfuehren([](Frist) -> Ergebnis<std::string> { return std::string("{}"); },
                                      milliseconds(20000));
  EXPECT_EQ(b.zeile, "{}");
  EXPECT_EQ(offener_auftrag().load(), 0);
}

// The pinned PDFium returns no null page when an allocation is refused: it aborts the process.
// That is why the work runs in a child of its own and a death there becomes the page's error.
TEST(PdfiumUnderAMemoryLimit, AbortsInsteadOfReturningNull) {
  if (!ADRESSRAUM_BEGRENZT) GTEST_SKIP() << "no address-space limit under the sanitizers";
  const std::string pdf = test::bomben_pdf({Bombenseite{GIB}});
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    void* bib = ::dlopen(QUORVA_PDFIUM_PFAD, RTLD_NOW | RTLD_LOCAL);
    if (bib == nullptr) ::_exit(20);
    auto init = reinterpret_cast<void (*)()>(::dlsym(bib, "FPDF_InitLibrary"));
    auto laden = reinterpret_cast<void* (*)(const void*, std::size_t, const char*)>(
        ::dlsym(bib, "FPDF_LoadMemDocument64"));
    auto seite = reinterpret_cast<void* (*)(void*, int)>(::dlsym(bib, "FPDF_LoadPage"));
    init();
    void* dokument = laden(pdf.data(), pdf.size(), nullptr);
    if (dokument == nullptr) ::_exit(21);
    const rlimit grenze{256 << 20, 256 << 20};
    if (::setrlimit(RLIMIT_AS, &grenze) != 0) ::_exit(22);
    ::_exit(seite(dokument, 0) == nullptr ? 23 : 24);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGABRT);
}

}  // namespace
}  // namespace quorva::druckhelfer
