// The topic tree: folders and child lists from a structure file, refused
// topic ids, document lists from a sorted categorisation list (the first
// ten, merged with an old list), the whole road from XML documents through
// a category object, the browse pages byte for byte, and the document
// summary.
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "categories/mcatobj/mcatobj_fixture.h"
#include "categories/tdir/tdir_browse.h"
#include "categories/tdir/tdir_internal.h"
#include "categories/tdir/tdir_tree.h"
#include "foundation/dd_string.h"
#include "private_tmpdir.h"

namespace {

std::string lines_of(const std::vector<std::string> &lines) {
  std::string out;
  for (const std::string &l : lines) out += l + "\n";
  return out;
}

class TopicTree : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    root = path("root");
    scratch = std::make_unique<PrivateTmpdir>(dir / "tmp");
  }
  void TearDown() override {
    scratch.reset();
    ObjectTest::TearDown();
  }
  bool scratch_is_empty() const { return scratch->empty(); }
  std::string docs(const std::string &id) const { return slurp(root + "/" + id + "/docs.txt"); }
  // Runs the analysis over the lines (already in descending order).
  int32_t analyze(const std::vector<std::string> &sorted, int32_t merge) {
    FILE *f = stream_of(lines_of(sorted));
    const int32_t ok = analyze_categ_result(root.c_str(), f, merge);
    std::fclose(f);
    return ok;
  }
  RecordingHooks hooks;
  std::string root;
  std::unique_ptr<PrivateTmpdir> scratch;
};

const char *const kStructure =
    "<Topic r:id=\"Top/Arts\">\n"
    "<narrow r:resource=\"Top/Arts/Movies_and_TV\"/>\n"
    "<symbolic r:resource=\"Top/Science/Film\"/>\n"
    "<narrow r:resource=\"NoSlash\"/>\n"
    "<narrow/>\n"
    "</Topic>\n"
    "<Topic r:id=\"Top/Arts/Movies_and_TV\">\n"
    "</Topic>\n"
    "<Topic no id>\n"
    "<narrow r:resource=\"Top/Lost\"/>\n"
    "</Topic>\n";

TEST_F(TopicTree, FoldersAndChildListsWithSymbolicChildren) {
  const fs::path before = fs::current_path();
  const mode_t mask = umask(027);
  EXPECT_EQ(extract_subcats(root.c_str(), file("structure.rdf", kStructure).c_str()), 1);
  EXPECT_EQ(umask(mask), 027u);
  // Folders are made under the process umask, which stays as it was.
  struct stat st;
  ASSERT_EQ(::stat((root + "/Top/Arts").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0750u);
  EXPECT_EQ(slurp(root + "/Top/Arts/subcats.txt"),
            "TOPIC:Top/Arts\nMovies_and_TV:Top/Arts/Movies_and_TV\nFilm@:Top/Science/Film\nNoSlash:NoSlash\n");
  EXPECT_EQ(slurp(root + "/Top/Arts/Movies_and_TV/subcats.txt"), "TOPIC:Top/Arts/Movies_and_TV\n");
  EXPECT_EQ(fs::current_path(), before);  // the working directory stays where it was
  EXPECT_EQ(hooks.count(), 0u);
}

TEST_F(TopicTree, RefusedTopicIdsWriteNothingOutsideTheRoot) {
  const std::vector<std::string> ids = {"",     "/abs",  "a//b", "a/./b", "a/..",
                                        "..",   "a/",    "../escape", std::string("a\0b", 3)};
  for (const std::string &id : ids) {
    hooks.clear();
    const std::string structure = file("s.rdf", "<Topic r:id=\"" + id + "\">\n</Topic>\n");
    EXPECT_EQ(extract_subcats(root.c_str(), structure.c_str()), 0) << id;
    ASSERT_EQ(hooks.count(), 1u) << id;
    EXPECT_EQ(hooks.reports()[0].level, 0);
    EXPECT_EQ(hooks.reports()[0].text, "Invalid topic id: " + std::string(id.c_str()) + "\n");
    EXPECT_EQ(create_subdir(root.c_str(), id.c_str() ), id.find('\0') == std::string::npos ? 0 : 1) << id;
    // A list naming the id is refused too.
    hooks.clear();
    EXPECT_EQ(analyze({id + "<FILENAME>d.xml</FILENAME>"}, 0), 0) << id;
  }
  EXPECT_FALSE(fs::exists(path("escape")));
  EXPECT_FALSE(fs::exists("/abs"));
}

TEST_F(TopicTree, FailuresReportAndReturn) {
  // The root is a file: the folders cannot be made.
  const std::string blocked = file("blocked", "");
  testing::internal::CaptureStderr();
  EXPECT_EQ(extract_subcats(blocked.c_str(), file("s.rdf", kStructure).c_str()), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Can't create directory " + blocked + "/Top/Arts\n.");
  EXPECT_EQ(extract_subcats(root.c_str(), path("absent.rdf").c_str()), 0);
  EXPECT_TRUE(hooks.saw("Unable to open " + path("absent.rdf") + ".\n"));
  testing::internal::CaptureStderr();
  EXPECT_EQ(update_branch_html(path("no_topic").c_str(), 0), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Directory does not exist : " + path("no_topic") + "\n");
  d_string *s = init_d_string(10);
  testing::internal::CaptureStderr();
  EXPECT_EQ(get_info_from_doc(s, path("no_doc").c_str()), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Document not found: " + path("no_doc") + "\n");
  free_d_string(s);
  // Inputs that cannot be opened are passed over at warning level.
  hooks.clear();
  EXPECT_EQ(build_all_html(root.c_str(), path("absent.rdf").c_str()), 0);
  EXPECT_EQ(build_doc_list_files(root.c_str(), "x.mco", path("absent.list").c_str(), 0), 0);
  ASSERT_EQ(hooks.count(), 2u);
  EXPECT_EQ(hooks.reports()[0].level, 1);
  EXPECT_EQ(hooks.reports()[1].text, "Unable to open " + path("absent.list") + ".");
}

std::vector<std::string> numbered(const std::string &id, const std::string &stem, int from, int to) {
  std::vector<std::string> out;
  for (int i = to - 1; i >= from; --i) {
    char n[8];
    std::snprintf(n, sizeof n, "%02d", i);
    out.push_back(id + "<FILENAME>" + stem + n + "</FILENAME>");
  }
  return out;
}

TEST_F(TopicTree, GroupsKeepTheirFirstTenPaths) {
  fs::create_directories(root + "/A");
  fs::create_directories(root + "/B/C");
  std::vector<std::string> sorted = numbered("B/C", "c", 0, 3);
  for (const std::string &l : numbered("A", "a", 0, 15)) sorted.push_back(l);
  EXPECT_EQ(analyze(sorted, 0), 1);
  EXPECT_EQ(docs("B/C"), "c02\nc01\nc00\n");
  EXPECT_EQ(docs("A"), "a14\na13\na12\na11\na10\na09\na08\na07\na06\na05\n");
}

TEST_F(TopicTree, MergingFourIntoThirtySortsTwentyAndKeepsTen) {
  fs::create_directories(root + "/A");
  std::string old;
  for (int i = 0; i < 30; ++i) old += "a" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "\n";
  spit(root + "/A/docs.txt", old);
  EXPECT_EQ(analyze({"A<FILENAME>b2</FILENAME>", "A<FILENAME>b1</FILENAME>", "A<FILENAME>a20</FILENAME>",
                     "A<FILENAME>a05</FILENAME>"},
                    1),
            1);
  // The new four and the old list's first sixteen: a16 to a29 take no part.
  EXPECT_EQ(docs("A"), "b2\nb1\na20\na15\na14\na13\na12\na11\na10\na09\n");
  // A topic without a list gets the new paths as they are.
  fs::create_directories(root + "/N");
  EXPECT_EQ(analyze({"N<FILENAME>z</FILENAME>", "N<FILENAME>y</FILENAME>"}, 1), 1);
  EXPECT_EQ(docs("N"), "z\ny\n");
  EXPECT_TRUE(scratch_is_empty());
}

TEST_F(TopicTree, MalformedLineEndsTheAnalysisKeepingEarlierLists) {
  fs::create_directories(root + "/A");
  fs::create_directories(root + "/B");
  EXPECT_EQ(analyze({"A<FILENAME>a1</FILENAME>", "B<FILENAME>b1</FILENAM>", "B<FILENAME>b2</FILENAME>"}, 0), 0);
  EXPECT_EQ(docs("A"), "a1\n");
  EXPECT_FALSE(fs::exists(root + "/B/docs.txt"));
}

TEST_F(TopicTree, DocumentsCategorisedIntoTheirTopics) {
  // An object whose categories are topic ids, saved as a file.
  const std::string object = path("tax.mco");
  FILE *f = std::fopen(object.c_str(), "wb");
  testing::internal::CaptureStderr();
  make_rule_from_xml(f,
                     file("tax.xml",
                          "<Topic r:id=\"Top/Animals\">\n<Rules>(OR,\"fox\",\"wolf\")</Rules>\n</Topic>\n"
                          "<Topic r:id=\"Top/Plants\">\n<Rules>(OR,\"fern\")</Rules>\n</Topic>\n")
                         .c_str(),
                     nullptr, nullptr, nullptr, tokenizer.c_str(), semantic.c_str(), nullptr, nullptr, 10, 0,
                     nullptr, nullptr);
  testing::internal::GetCapturedStderr();
  std::fclose(f);
  ASSERT_EQ(extract_subcats(root.c_str(),
                            file("s.rdf",
                                 "<Topic r:id=\"Top/Animals\">\n</Topic>\n<Topic r:id=\"Top/Plants\">\n</Topic>\n")
                                .c_str()),
            1);
  const std::string d1 = file("d1.xml", "<doc><body>a fox</body></doc>\n"),
                    d2 = file("d2.xml", "<doc><body>a wolf near a fern</body></doc>\n"),
                    bad = file("bad.xml", "<doc><body>fox</doc>\n");
  const std::string list = file("docs.list", d1 + "\n" + d2 + "\n" + bad + "\n\n" + d1 + "\n");
  EXPECT_EQ(build_doc_list_files(root.c_str(), object.c_str(), list.c_str(), 0), 1);
  // Descending order; a document listed twice is listed once.
  EXPECT_EQ(docs("Top/Animals"), d2 + "\n" + d1 + "\n");
  EXPECT_EQ(docs("Top/Plants"), d2 + "\n");
  EXPECT_TRUE(scratch_is_empty());
  EXPECT_FALSE(fs::exists(dir / "category_result"));
  // The same categorisation as a list and as printed lines.
  FILE *in = std::fopen(list.c_str(), "rb");
  const std::string lines = written([&](FILE *out) { EXPECT_EQ(categorize_docs(out, object.c_str(), in), 1); });
  std::fclose(in);
  EXPECT_EQ(lines, "Top/Animals<FILENAME>" + d1 + "</FILENAME>\n" + "Top/Animals<FILENAME>" + d2 +
                       "</FILENAME>\nTop/Plants<FILENAME>" + d2 + "</FILENAME>\n" + "Top/Animals<FILENAME>" +
                       d1 + "</FILENAME>\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(build_categorized_filelist(object.c_str(), list.c_str(), 0), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            d1 + " ==> Top/Animals\n" + d2 + " ==> Top/Animals\n" + d2 + " ==> Top/Plants\n" + d1 +
                " ==> Top/Animals\n");
  // An object that cannot be loaded categorises nothing.
  hooks.clear();
  EXPECT_EQ(build_doc_list_files(root.c_str(), path("absent.mco").c_str(), list.c_str(), 0), 0);
  bool reported = false;
  for (const HookReport &r : hooks.reports())
    reported = reported || r.text.find("Unable to open " + path("absent.mco") + ".\n") != std::string::npos;
  EXPECT_TRUE(reported);
  EXPECT_TRUE(scratch_is_empty());
}

const char *const kPage =
    "<html>\n"
    "<title>Arts and Crafts  Top>Arts and Crafts</title>\n"
    "<b>Category : Arts and Crafts</b><p>\n"
    "<b>Location : Top>Arts and Crafts</b><p>\n"
    "<p>\n<b>Sub-Categories</b><p>\n"
    "<table>\n<tr>\n<td>\n<table>\n"
    "<tr>\n"
    "<td>\n<font size=\"+1\">\n<font face=\"arial\">\n"
    "<a href=\"Movies_and_TV/index.html\">Movies and TV</a><br>\n"
    "<font size=\"-2\">\n"
    "<a href=\"Movies_and_TV/Television_Series/index.html\">Television Series</a>, "
    "<a href=\"Movies_and_TV/Motion_Pictures/index.html\">Motion Pictures</a>, "
    "<a href=\"Movies_and_TV/Anim&lt;ation/index.html\">Anim&lt;a...</a>\n</font>\n"
    "</font>\n</font>\n</td>\n"
    "<td>\n<font size=\"+1\">\n<font face=\"arial\">\n"
    "<a href=\"R&amp;D/index.html\">R&amp;D@</a><br>\n"
    "<font size=\"-2\">\n</a>\n</font>\n"
    "</font>\n</font>\n</td>\n"
    "</tr>\n"
    "<tr>\n"
    "<td>\n<font size=\"+1\">\n<font face=\"arial\">\n"
    "<b></b><br>\n"
    "<font size=\"-2\">\n</a>\n</font>\n"
    "</font>\n</font>\n</td>\n"
    "</tr>\n"
    "</table>\n</td>\n</tr>\n</table>\n"
    "<p>\n<p><b>List of Documents</b></p>\n"
    "<p>Document: docs/a&amp;b.xml</p>\n"
    "<p>Document: docs/&quot;q&quot;.xml</p>\n"
    "<p>\n</html>\n";

TEST_F(TopicTree, PageByteForByte) {
  const std::string topic = root + "/Top/Arts_and_Crafts";
  fs::create_directories(topic + "/Movies_and_TV");
  spit(topic + "/subcats.txt",
       "TOPIC:Top/Arts_and_Crafts\nMovies_and_TV:Top/Arts_and_Crafts/Movies_and_TV\nR&D@:Top/Science/R&D\n"
       ":Top/Empty\n\n");
  spit(topic + "/Movies_and_TV/subcats.txt",
       "TOPIC:Top/Arts_and_Crafts/Movies_and_TV\nTelevision_Series:x/Television_Series\n"
       "Motion_Pictures:x/Motion_Pictures\nAnim<ation:x/Anim<ation\nLater:x/Later\n");
  spit(topic + "/docs.txt", "docs/a&b.xml\n\ndocs/\"q\".xml\n");
  EXPECT_EQ(update_branch_html(topic.c_str(), 1), 1);
  EXPECT_EQ(slurp(topic + "/index.html"), kPage);
}

TEST_F(TopicTree, ShallowPagesOfEveryTopic) {
  ASSERT_EQ(extract_subcats(root.c_str(), file("s.rdf", kStructure).c_str()), 1);
  spit(root + "/Top/Arts/docs.txt", "d1\n");
  EXPECT_EQ(build_all_html(root.c_str(), path("s.rdf").c_str()), 1);
  EXPECT_EQ(slurp(root + "/Top/Arts/index.html"),
            "<html>\n<title>Arts  Top>Arts</title>\n<b>Category : Arts</b><p>\n<b>Location : Top>Arts</b><p>\n"
            "<p>\n<b>Sub-Categories</b><p>\n<table>\n<tr>\n<td>\n<table>\n"
            "<tr>\n<td>\n<font size=\"+1\">\n<font face=\"arial\">\n"
            "<a href=\"Movies_and_TV/index.html\">Movies and TV</a><br>\n</font>\n</font>\n</td>\n"
            "<td>\n<font size=\"+1\">\n<font face=\"arial\">\n"
            "<a href=\"Film/index.html\">Film@</a><br>\n</font>\n</font>\n</td>\n</tr>\n"
            "<tr>\n<td>\n<font size=\"+1\">\n<font face=\"arial\">\n"
            "<a href=\"NoSlash/index.html\">NoSlash</a><br>\n</font>\n</font>\n</td>\n</tr>\n"
            "</table>\n</td>\n</tr>\n</table>\n<p>\n<p><b>List of Documents</b></p>\n"
            "<p>Document: d1</p>\n<p>\n</html>\n");
  // Without a document list the page ends with the list's heading.
  EXPECT_EQ(slurp(root + "/Top/Arts/Movies_and_TV/index.html"),
            "<html>\n<title>Movies and TV  Top>Arts>Movies and TV</title>\n<b>Category : Movies and TV</b><p>\n"
            "<b>Location : Top>Arts>Movies and TV</b><p>\n<p>\n<b>Sub-Categories</b><p>\n"
            "<table>\n<tr>\n<td>\n<table>\n</table>\n</td>\n</tr>\n</table>\n"
            "<p>\n<p><b>List of Documents</b></p>\n");
}

TEST_F(TopicTree, ChildrenOfATopic) {
  fs::create_directories(root + "/T");
  spit(root + "/T/subcats.txt", "TOPIC:T\nA_b:T/A_b\nno colon\nS@:X/S\n");
  dd_string *names = init_dd_string(4), *links = init_dd_string(4);
  EXPECT_EQ(get_sub_sub_cats(names, links, root.c_str(), "T"), 2);
  EXPECT_EQ(std::string(get_at_dd_string(names, 0)), "A_b");
  EXPECT_EQ(std::string(get_at_dd_string(links, 0)), "T/A_b/index.html");
  EXPECT_EQ(std::string(get_at_dd_string(names, 1)), "S@");
  EXPECT_EQ(std::string(get_at_dd_string(links, 1)), "T/S@/index.html");
  EXPECT_EQ(get_sub_sub_cats(names, links, root.c_str(), "U"), 0);
  EXPECT_TRUE(hooks.saw("Unable to open " + root + "/U/subcats.txt."));
  rm_dd_string(names, 0);
  rm_dd_string(links, 0);
}

TEST_F(TopicTree, InfoLinesAndDocumentSummary) {
  struct Case {
    std::string key, found;
    int32_t result;
  };
  const Case cases[] = {{"Title:", " The Fox", 1}, {"Date:", "2001", 1}, {"Author:", "", 0}};
  for (const Case &c : cases) {
    FILE *f = stream_of("Name: x\nTitle: The Fox\nDate:2001\nTitle: later\n");
    d_string *out = init_d_string(4);
    EXPECT_EQ(find_file_info(out, c.key.c_str(), f), c.result) << c.key;
    EXPECT_EQ(std::string(out->buffer), c.found) << c.key;
    free_d_string(out);
    std::fclose(f);
  }
  d_string *s = init_d_string(10);
  EXPECT_EQ(get_info_from_doc(s, file("doc.xml",
                                      "<doc><source>Old</source>\n"
                                      "<source>Wire</source> <section>World</section>\n"
                                      "x <pubdate>2001</pubdate><headline>Fox</headline>\n"
                                      "<abstract>runs on\n"
                                      "</abstract>\n")
                                     .c_str()),
            1);
  EXPECT_EQ(std::string(s->buffer),
            "<source>Wire</source><section>World</section><headline>Fox</headline><pubdate>2001</pubdate>"
            "<abstract>runs on");
  EXPECT_EQ(get_info_from_doc(s, file("plain.xml", "<doc>nothing</doc>\n").c_str()), 0);
  free_d_string(s);
}

TEST_F(TopicTree, MoveAcrossFileSystemsCopiesAndRemoves) {
  struct stat here, shm;
  if (::stat(dir.c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev)
    GTEST_SKIP() << "no second file system at hand";
  const std::string from = file("moved", "content\n");
  const std::string to = "/dev/shm/tdir_move_" + std::to_string(::getpid());
  EXPECT_TRUE(tdir_internal::move_file(from, to));
  EXPECT_FALSE(fs::exists(from));
  EXPECT_EQ(slurp(to), "content\n");
  fs::remove(to);
}

}  // namespace
