// PDF documents read through the outside converter kxpdf2xml: the page
// text arrives escaped in one body element, a path that begins with "-"
// still names a file, and without the converter the text is empty.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "classic_index/general_document.h"
#include "foundation/d_string.h"
#include "readers/doc_xml.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// A one-page PDF showing the line of text (Helvetica, no escapes needed).
std::string one_page_pdf(const std::string &line) {
  const std::string stream = "BT /F1 12 Tf 72 720 Td (" + line + ") Tj ET";
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  };
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t o : offsets) {
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", o);
    pdf += entry;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

class PdfDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access("/usr/bin/pdftotext", X_OK) != 0) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    dir_ = quv_test::scratch_dir("classic_pdf_");
    const char *root = std::getenv("QUVROOT");
    if (root != nullptr) saved_root_ = root;
    had_root_ = root != nullptr;
    setenv("QUVROOT", QUV_BUILD_ROOT, 1);
  }
  void TearDown() override {
    if (had_root_) setenv("QUVROOT", saved_root_.c_str(), 1);
    else unsetenv("QUVROOT");
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  fs::path dir_;
  std::string saved_root_;
  bool had_root_ = false;
};

TEST_F(PdfDocument, PageTextInOneBodyElement) {
  std::ofstream(dir_ / "-a.pdf", std::ios::binary) << one_page_pdf("Fish & chips <today>");
  const fs::path old = fs::current_path();
  fs::current_path(dir_);
  d_string *out = init_d_string(16);
  EXPECT_EQ(parse_simple_pdf_to_simple_xml(out, "-a.pdf"), 1);
  const std::string xml(out->buffer, out->length);
  EXPECT_EQ(xml.rfind("<body>Fish &amp; chips &lt;today&gt;", 0), 0u) << xml;
  general_document *d = init_general_document(nullptr);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(simple_pdf_parser_general_document(d, "-a.pdf", nullptr, nullptr), 1);
  get_element_data_doc_xml(out, d->xml, "body");
  const std::string body(out->buffer, out->length);
  EXPECT_NE(body.find("Fish & chips <today>"), std::string::npos) << body;
  // Without the converter's root nothing is started.
  unsetenv("QUVROOT");
  EXPECT_EQ(parse_simple_pdf_to_simple_xml(out, "-a.pdf"), 0);
  EXPECT_EQ(out->length, 0u);
  fs::current_path(old);
  free_d_string(out);
  rm_general_document(d, 0);
}

}  // namespace
