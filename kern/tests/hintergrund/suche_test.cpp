/*
 * Checks how the login picture's path is read from a style file, and then the whole search: page,
 * script, style, picture, stored file. The searches run against a fake network that serves set
 * answers and records each fetch with its size cap and time limit. Servers are tried in the order
 * given, and a hit is both returned and written to the data file. The tests look at the return
 * value, the file read back through bild_lesen and, where it matters, the fetch log or the file's
 * inode, since the return value alone would not show a needless write or an extra fetch.
 */
#include "hintergrund/suche.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "attrappe.hpp"
#include "hintergrund/bild.hpp"

namespace quorva::hintergrund {
namespace {

using ::testing::ElementsAre;
using test::erp_server;
using test::JPEG;
using test::Netz;
using test::PNG_A;
using test::PNG_B;

// Each row pairs a style text with the path expected from it, nullopt meaning that no usable rule
// was found.
TEST(RegelBildFinden, Table) {
  struct Fall {
    std::string stil;
    std::optional<std::string> bild;
  };
  // The path may begin with /assets/, ./assets/ or assets/ and comes back with a leading slash in
  // all three forms. The ending is matched without regard to case, as b.JPG shows, although the
  // selector and url( are not.
  const Fall faelle[] = {
      {".login-page::before{background:url(/assets/a.png)}", "/assets/a.png"},
      {".login-page::before, .andere { background-image: url('./assets/bild.webp'); }",
       "/assets/bild.webp"},
      {".login-page::before\n{background:url(  \"assets/b.JPG\"  )}", "/assets/b.JPG"},
      {".login-page:before{background:url(/assets/alt.jpeg)}", "/assets/alt.jpeg"},
      // The double colon is searched first, wherever it stands.
      {".login-page:before{background:url(/assets/1.png)} .login-page::before{background:url(/assets/2.png)}",
       "/assets/2.png"},
      // A further pseudo-class: skipped, the next occurrence counts.
      {".login-page::before:hover{background:url(/assets/x.png)} .login-page::before{background:url(/assets/y.png)}",
       "/assets/y.png"},
      {".login-page::before:hover{background:url(/assets/x.png)}", std::nullopt},
      // Case-sensitive selector and url(.
      {".login-page::before{background:URL(/assets/x.png)}", std::nullopt},
      {".LOGIN-PAGE::before{background:url(/assets/x.png)}", std::nullopt},
      // A refused url( gives way to the next one in the block.
      {".login-page::before{mask:url(/img/m.png);background:url(data:x),url(/assets/ok.webp)}",
       "/assets/ok.webp"},
      {".login-page::before{background:url(/assets/sub/x.png)}", std::nullopt},
      {".login-page::before{background:url(/assets/x.gif)}", std::nullopt},
      // Only the block up to its "}" counts.
      {".login-page::before{color:red} .x{background:url(/assets/x.png)}", std::nullopt},
      // Without a "}" the block runs to the end.
      {".login-page::before{background:url(/assets/x.png)", "/assets/x.png"},
      // An unclosed url( leaves the block; the next occurrence is tried.
      {".login-page::before{background:url(/assets/x.png} .login-page::before{background:url(/assets/z.png)}",
       "/assets/z.png"},
      // No "{" after an occurrence: the whole style file is given up.
      {".login-page:before{background:url(/assets/z.png)} .login-page::before", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& fall : faelle) EXPECT_EQ(regel_bild_finden(fall.stil), fall.bild) << fall.stil;
}

// Gives each test its own empty folder and a fresh fake network. The process id and the test name
// are both in the folder name, so tests running in parallel processes do not share a file.
class SucheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ordner_ = std::filesystem::temp_directory_path() /
              ("hintergrund-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an aborted run may have left; a stored picture from there would change what the
    // search finds on disk.
    std::filesystem::remove_all(ordner_);
    std::filesystem::create_directories(ordner_);
    datei_ = ordner_ / std::string(DATEINAME);
  }
  void TearDown() override { std::filesystem::remove_all(ordner_); }

  std::optional<std::string> gespeichert() const { return bild_lesen(datei_); }
  // Tells a replaced file from an untouched one: a file renamed into place brings another inode,
  // while an unwritten file keeps its own. Gives 0 if the file cannot be examined.
  ino_t inode() const {
    struct stat info {};
    return ::stat(datei_.c_str(), &info) == 0 ? info.st_ino : 0;
  }

  std::filesystem::path ordner_;
  std::filesystem::path datei_;
  Netz netz_;
  const std::string a_ = "https://a.example";
  const std::string b_ = "https://b.example";
};

TEST_F(SucheTest, FindsThePictureThroughScriptAndStyleWithTheRightCaps) {
  erp_server(netz_, a_, PNG_A);
  EXPECT_EQ(hintergrund_suchen({a_}, datei_, netz_.get()), PNG_A);
  EXPECT_EQ(gespeichert(), PNG_A);
  const auto abrufe = netz_.abrufe();
  // Has to be an ASSERT: with more than four fetches the loop below would read past the end of
  // erwartet.
  ASSERT_EQ(abrufe.size(), 4u);
  // The caps grow along the path: 256 KiB for the page, 1 MiB for the script, 4 MiB for the style
  // and 8 MiB for the picture.
  const std::pair<std::string, std::size_t> erwartet[] = {
      {a_ + "/", 262144},
      {a_ + "/assets/index-abc.js", 1048576},
      {a_ + "/assets/login-x.css", 4194304},
      {a_ + "/assets/login-bg.png", 8388608}};
  for (std::size_t i = 0; i < abrufe.size(); ++i) {
    EXPECT_EQ(abrufe[i].url, erwartet[i].first);
    EXPECT_EQ(abrufe[i].grenze, erwartet[i].second);
    EXPECT_EQ(abrufe[i].zeitlimit, std::chrono::seconds(5));
  }
}

// Each case breaks one step on the first server, and the search has to go on to the second server
// and bring back its JPEG.
TEST_F(SucheTest, AFailingServerGivesWayToTheNextNotToItsNextCandidate) {
  struct Fall {
    const char* was;
    std::function<void()> verderben;
  };
  // The oversized picture starts with valid PNG bytes and exceeds BILD_GRENZE by the length of
  // PNG_A, so its size is the reason for refusal and not its type.
  const Fall faelle[] = {
      {"bild fehlt", [&] { netz_.entfernen(a_ + "/assets/login-bg.png"); }},
      {"falscher typ", [&] { netz_.setzen(a_ + "/assets/login-bg.png", "<html>fehler</html>"); }},
      {"zu gross", [&] { netz_.setzen(a_ + "/assets/login-bg.png", PNG_A + std::string(BILD_GRENZE, 'x')); }},
      {"keine seite", [&] { netz_.entfernen(a_ + "/"); }},
      {"keine regel", [&] { netz_.setzen(a_ + "/assets/login-x.css", ".login-page{color:red}"); }},
  };
  for (const auto& fall : faelle) {
    // The case before has damaged the first server's answers, so both servers are set up anew.
    netz_.leeren();
    erp_server(netz_, a_, PNG_A);
    // A second picture the same style names: never tried once the first one failed.
    netz_.setzen(a_ + "/assets/login-x.css",
                 ".login-page::before{background:url(/assets/login-bg.png)}"
                 ".login-page::before{background:url(/assets/zweit.png)}");
    // This one is a valid picture, so a search that went on to it would return PNG_A and fail the
    // comparison with JPEG.
    netz_.setzen(a_ + "/assets/zweit.png", PNG_A);
    erp_server(netz_, b_, JPEG, "b.jpg");
    // Runs after the setup, which would otherwise overwrite the damage.
    fall.verderben();
    EXPECT_EQ(hintergrund_suchen({a_, b_}, datei_, netz_.get()), JPEG) << fall.was;
    EXPECT_EQ(gespeichert(), JPEG) << fall.was;
    const auto urls = netz_.urls();
    EXPECT_EQ(std::count(urls.begin(), urls.end(), a_ + "/assets/zweit.png"), 0) << fall.was;
    // Without this, the JPEG stored by one case could satisfy the file check of the next.
    std::filesystem::remove(datei_);
  }
}

// Covers a page that names no assets, a server with no answers at all and an empty server list.
// None of them may touch the file.
TEST_F(SucheTest, NothingFoundLeavesTheStoredPictureAlone) {
  netz_.setzen(a_ + "/", "<html>nichts</html>");
  // The temporary stream closes at the end of this statement, so the bytes are in the file before
  // the search starts.
  std::ofstream(datei_, std::ios::binary) << PNG_B;
  EXPECT_EQ(hintergrund_suchen({a_, b_}, datei_, netz_.get()), std::nullopt);
  EXPECT_EQ(gespeichert(), PNG_B);
  EXPECT_EQ(hintergrund_suchen({}, datei_, netz_.get()), std::nullopt);
  EXPECT_EQ(gespeichert(), PNG_B);
}

TEST_F(SucheTest, AChangedPageReplacesThePictureAndTheSameOneIsNotWrittenAgain) {
  erp_server(netz_, a_, PNG_A);
  ASSERT_EQ(hintergrund_suchen({a_}, datei_, netz_.get()), PNG_A);
  const auto erst = inode();

  ASSERT_EQ(hintergrund_suchen({a_}, datei_, netz_.get()), PNG_A);
  // The same inode shows that the second search found equal bytes and left the file in place.
  EXPECT_EQ(inode(), erst);

  // A new release: other asset names, another picture.
  netz_.setzen(a_ + "/", R"(<link rel="stylesheet" href="/assets/neu-2.css">)");
  // The new page links its style directly, so this search gets by without a script, and the rule
  // uses the single-colon selector.
  netz_.setzen(a_ + "/assets/neu-2.css", ".login-page:before{background:url(/assets/neu.png)}");
  netz_.setzen(a_ + "/assets/neu.png", PNG_B);
  ASSERT_EQ(hintergrund_suchen({a_}, datei_, netz_.get()), PNG_B);
  EXPECT_EQ(gespeichert(), PNG_B);
  // A different inode means that a new file took the old one's place instead of the old one being
  // overwritten, so a reader does not meet a half-written picture.
  EXPECT_NE(inode(), erst);
  EXPECT_FALSE(std::filesystem::exists(ordner_ / (std::string(DATEINAME) + "." + std::to_string(::getpid()) + ".tmp")));
}

// The stored file begins with the very picture the server offers, so its length is what has to
// make it count as different.
TEST_F(SucheTest, AnOversizedStoredFileIsReplacedNotRead) {
  erp_server(netz_, a_, PNG_A);
  {
    // The inner block closes the stream before the resize; bytes still in its buffer would
    // otherwise be missing from the file at that point.
    std::ofstream aus(datei_, std::ios::binary);
    aus << PNG_A;
  }
  // Growing the file fills it with zero bytes up to one byte past the limit.
  std::filesystem::resize_file(datei_, BILD_GRENZE + 1);
  EXPECT_EQ(hintergrund_suchen({a_}, datei_, netz_.get()), PNG_A);
  EXPECT_EQ(gespeichert(), PNG_A);
}

TEST_F(SucheTest, AFileThatCannotBeWrittenStillGivesThePicture) {
  erp_server(netz_, a_, PNG_A);
  // A directory under the file's name makes the replacement fail, while the fetched picture is
  // still at hand to be returned.
  std::filesystem::create_directory(datei_);
  EXPECT_EQ(hintergrund_suchen({a_}, datei_, netz_.get()), PNG_A);
  EXPECT_TRUE(std::filesystem::is_directory(datei_));
}

// The page names six styles and its script five more. The page's styles come first, so the cap of
// eight leaves room for skript0 and skript1, and the other three are dropped.
TEST_F(SucheTest, StylesFromScriptsJoinTheListUpToEight) {
  std::string seite = "<script src=/assets/m.js></script>";
  for (int i = 0; i < 6; ++i) seite += " assets/seite" + std::to_string(i) + ".css";
  netz_.setzen(a_ + "/", seite);
  std::string skript;
  for (int i = 0; i < 5; ++i) skript += " './assets/skript" + std::to_string(i) + ".css'";
  skript += " assets/seite0.css";
  netz_.setzen(a_ + "/assets/m.js", skript);
  const auto ergebnis = hintergrund_suchen({a_}, datei_, netz_.get());
  // None of the styles has an answer in the fake network, so the search works through its whole
  // list and the log shows that list in order.
  EXPECT_EQ(ergebnis, std::nullopt);
  std::vector<std::string> stile;
  for (const auto& u : netz_.urls()) {
    if (u.ends_with(".css")) stile.push_back(u.substr(a_.size()));
  }
  EXPECT_THAT(stile, ElementsAre("/assets/seite0.css", "/assets/seite1.css", "/assets/seite2.css",
                                 "/assets/seite3.css", "/assets/seite4.css", "/assets/seite5.css",
                                 "/assets/skript0.css", "/assets/skript1.css"));
}

TEST_F(SucheTest, InvalidUtf8InThePageDoesNotHideItsAssets) {
  erp_server(netz_, a_, PNG_A);
  // FF and FE cannot occur in UTF-8, and C3 needs a continuation byte where "(" stands. The script
  // address between them must still be found.
  netz_.setzen(a_ + "/", "\xFF\xFE<script src=\"/assets/index-abc.js\">\xC3(</script>");
  EXPECT_EQ(hintergrund_suchen({a_}, datei_, netz_.get()), PNG_A);
}

}  // namespace
}  // namespace quorva::hintergrund
