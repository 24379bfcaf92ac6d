// The CODE statement: a few data step lines that score a text variable
// against the term data set of OUTPUT KEY= through ZXSCORE, written to the
// log, the print file, a file or a catalogue entry, as text or XML.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include <sys/stat.h>

#include "foundation/d_string.h"
#include "foundation/system.h"
#include "host/dataset_routines.h"
#include "host/destination_routines.h"
#include "host/fileref_routines.h"
#include "host/format_routines.h"
#include "host/host.h"
#include "zxutil/zx_code.h"
#include "zxutil/zx_session.h"
#include "zxutil/zx_statements.h"

namespace {

const char kBanner[] = "****************************************";  // 40 stars

std::string stmtName(const quv_stmt *s) {
  if (!s) return "CODE";
  std::string n(s->name, 8);
  while (!n.empty() && n.back() == ' ') n.pop_back();
  return n;
}

void setPart(quv_name_part &p, const char *text, size_t length) {
  length = std::min(length, static_cast<size_t>(QUV_NAME_PART_LENGTH));
  std::memset(p.text, ' ', QUV_NAME_PART_LENGTH);
  std::memcpy(p.text, text, length);
  p.length = static_cast<uint16_t>(length);
}

std::string partText(const quv_name_part &p) { return std::string(p.text, p.length); }

std::string upper(std::string s) {
  for (auto &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string option(const char *name) {
  char buf[256];
  const int32_t n = wzoptgt(name, buf, sizeof buf);
  if (n < 0) return {};
  std::string v(buf, static_cast<size_t>(std::min<int32_t>(n, static_cast<int32_t>(sizeof buf) - 1)));
  while (!v.empty() && v.back() == ' ') v.pop_back();
  return v;
}

// A file the code goes to: readied by kx_begin_output_file (written as a
// temporary file beside it and renamed into place once complete, a link
// writing the file it names, a device written through), so that a failure
// never leaves half a code file, nor replaces the one that was there.
struct CodeFile {
  bool active = false;
  std::string path;     // where the code goes
  std::string temp;     // the name being written (the temporary file, or the device)
  kx_output_file out{}; // what kx_end_output_file completes or gives up
  std::string fileref;  // FILE= when it is a file reference, for 678/38
  int64_t bytes = 0;    // bytes written to it, line ends included
  bool failed = false;  // a line could not be written
};
CodeFile g_file;

void line(const codeOptions *code, const std::string &text) {
  (void)code;
  if (xdput(text.data(), static_cast<int32_t>(text.size())) != 0) g_file.failed = true;
  g_file.bytes += static_cast<int64_t>(text.size()) + 1;
}

// Where the code goes when it goes to a file: the quoted path, the member
// file of a folder's file reference, or the file of a file reference.
// 1 for a file (path set; ref set for a file reference), 0 for the log,
// the print file or a catalogue entry, -1 for a file reference that is
// not assigned.
int32_t codeTarget(const codeOptions *code, std::string *path, std::string *ref) {
  path->clear();
  ref->clear();
  if (code->catalogFlag) return 0;
  if (code->fileKind == 3) {
    path->assign(code->fileName, code->fileNameLength);
    return 1;
  }
  if (code->fileKind != 2) return 0;
  const std::string name = upper(std::string(code->fileName, code->fileNameLength));
  if (name == "PRINT" || name == "LOG") return 0;
  const int32_t folder = xxrisdir(name.data(), static_cast<int32_t>(name.size()));
  char buf[4096];
  int32_t length = 0;
  if (folder < 0 || xxrinfo(name.data(), static_cast<int32_t>(name.size()), buf, sizeof buf, &length) != 0)
    return -1;
  if (folder == 1) {
    std::string ext = partText(code->defaultExtension);
    if (ext.empty()) ext = code->xml ? "xml" : "txt";
    *path = std::string(buf) + "/quvcode." + ext;
  } else {
    *path = buf;
    *ref = name;
  }
  return 1;
}

// `path` readied for writing (kx_begin_output_file): the name to write,
// empty with the reason when the file cannot be written.
std::string beginOutput(const std::string &path, kx_output_file *out, const char **reason) {
  if (!kx_begin_output_file(path.c_str(), out, reason)) return {};
  return out->name;
}

// 678/40 naming the file and the system's reason, logged and formatted.
int32_t unwritable(const std::string &path, const char *reason, char *text) {
  const int pl = static_cast<int>(path.size()), rl = static_cast<int>(std::strlen(reason));
  xpmlog(678, 40, pl, path.data(), rl, reason);
  return xpmstr(text, 678, 40, pl, path.data(), rl, reason);
}

// A comment line: the comment texts around the body.
void comment(const codeOptions *code, const std::string &body) {
  line(code, std::string(code->commentBegin) + body + code->commentEnd);
}

}  // namespace

int32_t zcodpar(codeOptions *code, const quv_stmt *s) {
  code->statement = s;
  const quv_stmt_slot *file = quv_stmt_get_slot(s, ZX_CODE_FILE);
  if (file && file->given && file->text) {
    const size_t n = std::strlen(file->text);
    code->fileKind = file->kind == QUV_SLOT_STRING ? 3 : 2;
    code->fileName = file->text;
    code->fileNameLength = static_cast<uint16_t>(std::min<size_t>(n, 65535));
    code->fileNameRoom = code->fileNameLength;
  }
  const quv_stmt_slot *cat = quv_stmt_get_slot(s, ZX_CODE_CATALOG);
  if (cat && cat->given && cat->names) {
    code->catalogFlag = 1;
    for (int i = 0; i < 4; ++i) code->catalogEntry[i] = cat->names->part[i];
  }
  const quv_stmt_slot *fmt = quv_stmt_get_slot(s, ZX_CODE_FORMAT);
  if (fmt && fmt->given && fmt->text) {
    code->format = fmt->text;
    code->formatLength = static_cast<uint16_t>(std::min<size_t>(std::strlen(fmt->text), 65535));
    code->formatRoom = code->formatLength;
  }
  const quv_stmt_slot *look = quv_stmt_get_slot(s, ZX_CODE_LOOKUP);
  code->lookupMethod = look && look->given ? static_cast<int32_t>(look->value.number) : 0;
  std::memset(code->groupName, ' ', sizeof code->groupName);
  const quv_stmt_slot *group = quv_stmt_get_slot(s, ZX_CODE_GROUP);
  if (group && group->given && group->text)
    std::memcpy(code->groupName, group->text, std::min<size_t>(std::strlen(group->text), sizeof code->groupName));
  const quv_stmt_slot *ls = quv_stmt_get_slot(s, ZX_CODE_LINESIZE);
  code->lineSize = ls && ls->given ? static_cast<int32_t>(ls->value.number) : 78;
  code->xml = quv_stmt_flag(s, ZX_CODE_XML) ? 1 : 0;
  auto pair = [&](char &field, int32_t on, int32_t off) {
    if (quv_stmt_flag(s, off)) field = 0;
    if (quv_stmt_flag(s, on)) field = 1;
  };
  pair(code->residuals, ZX_CODE_RESIDUALS, ZX_CODE_NORESIDUALS);
  pair(code->errors, ZX_CODE_ERRORS, ZX_CODE_NOERRORS);
  pair(code->dummies, ZX_CODE_DUMMIES, ZX_CODE_NODUMMIES);
  if (code->fileKind != 0 && code->catalogFlag) {
    const std::string n = stmtName(s);
    xpmlog(678, 21, static_cast<int>(n.size()), n.c_str());
    return 2000;
  }
  return 0;
}

int32_t zldfmt(const char *text, int32_t *format, int32_t *width) {
  // NAMEw.d: the name, then the width and decimals.
  std::string t(text ? text : "");
  size_t i = 0;
  while (i < t.size() && (std::isalpha(static_cast<unsigned char>(t[i])) || t[i] == '_' || t[i] == '$')) ++i;
  const std::string name = upper(t.substr(0, i));
  int w = 0, d = 0;
  size_t j = i;
  while (j < t.size() && std::isdigit(static_cast<unsigned char>(t[j]))) w = w * 10 + (t[j++] - '0');
  if (j < t.size() && t[j] == '.') {
    ++j;
    while (j < t.size() && std::isdigit(static_cast<unsigned char>(t[j]))) d = d * 10 + (t[j++] - '0');
  }
  if (j != t.size() || (name.empty() && w == 0)) return QUV_RC_FAILURE;
  // "w.d" alone is the fixed-point format.
  const std::string formatName = name.empty() ? "F" : name;
  const quv_format *f = xfmfind(formatName.c_str(), static_cast<int32_t>(formatName.size()), QUV_FMT_FORMAT);
  if (!f) return QUV_RC_FAILURE;
  format[0] = d > 0 ? d : 0;
  *width = w > 0 ? w : 12;
  return 0;
}

int32_t getDatasetString(const zxuDataSet *ds, char *buffer, int32_t size) {
  std::string spec = ds && ds->spec ? std::string(ds->spec, static_cast<size_t>(std::max(ds->length, 0))) : "";
  const size_t paren = spec.find('(');
  if (paren != std::string::npos) spec.resize(paren);
  while (!spec.empty() && spec.back() == ' ') spec.pop_back();
  while (!spec.empty() && spec.front() == ' ') spec.erase(spec.begin());
  if (spec.empty()) {
    xpmlog(710, 872);
    return -1;
  }
  std::string lib, member;
  const size_t dot = spec.find('.');
  if (dot == std::string::npos) {
    lib = option("USER");
    if (lib.empty()) lib = "WORK";
    member = spec;
  } else {
    lib = spec.substr(0, dot);
    member = spec.substr(dot + 1);
  }
  const std::string text = "\"" + upper(lib) + "." + upper(member) + "\"";
  if (static_cast<int32_t>(text.size()) + 1 > size) {
    xpmlog(710, 872);
    return -1;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<int32_t>(text.size());
}

int32_t zcodchk(codeOptions *code) {
  if (code->namesChecked) return code->namesChecked - 1;
  int32_t result = 0;
  // The group name under VALIDVARNAME.
  std::string group(code->groupName, sizeof code->groupName);
  while (!group.empty() && group.back() == ' ') group.pop_back();
  const std::string vvn = option("VALIDVARNAME");
  const bool v6 = vvn.size() >= 2 && vvn[1] == '6';
  // A prefix of names the code makes: 4 characters under V6, else the
  // host's own limit.
  const int32_t most = v6 ? 4 : 0;
  if (v6 && group.size() > 4) {
    xpmlog(678, 31);
    group.resize(4);
    xpmlog(678, 33, static_cast<int>(group.size()), group.c_str());
    result = 4;
  }
  if (group.empty()) group = "_";
  if (wznmvld(group.data(), static_cast<int32_t>(group.size()), most) == 0) {
    xpmlog(678, 32);
    char fixed[sizeof code->groupName + 2] = {};
    const int32_t n = wznmfix(group.data(), static_cast<int32_t>(group.size()), most, fixed, sizeof fixed);
    group.assign(fixed, static_cast<size_t>(std::clamp<int32_t>(n, 0, sizeof fixed - 1)));
    xpmlog(678, 33, static_cast<int>(group.size()), group.c_str());
    result = 4;
  }
  std::memset(code->groupName, ' ', sizeof code->groupName);
  std::memcpy(code->groupName, group.data(), std::min(group.size(), sizeof code->groupName));
  // The numeric format.
  code->numericFormat[0] = 99;
  code->numericFormat[1] = 20;
  if (code->format && code->formatLength > 0) {
    int32_t f[2] = {0, 0}, w = 0;
    if (zldfmt(std::string(code->format, code->formatLength).c_str(), f, &w) == 0) {
      code->numericFormat[0] = w;
      code->numericFormat[1] = f[0];
    } else {
      const std::string n = stmtName(code->statement);
      if (!code->statement) xpmlog(678, 36);
      else xpmlog(678, 35, static_cast<int>(n.size()), n.c_str());
      result = 4;
    }
  }
  code->namesChecked = result + 1;
  return result;
}

int32_t zcodopn(codeOptions *code, void *catalogData) {
  (void)catalogData;
  code->outputHandle = nullptr;
  code->status = 0;
  code->tempFilerefAssigned = 0;
  std::memset(code->savedControl, 0, sizeof code->savedControl);
  code->previousDestinationKind = QUV_DEST_NONE;
  code->commentBegin = code->xml ? "<!--" : "***";
  code->commentEnd = code->xml ? "-->" : ";";
  char previous[140] = {};
  int32_t kind = QUV_DEST_NONE;
  if (xdcurr(previous, sizeof previous, &kind) == 0 && kind != QUV_DEST_NONE) {
    std::memcpy(code->previousDestination, previous, std::min<size_t>(std::strlen(previous), 8));
    code->previousDestinationKind = kind;
  }
  int32_t result = zcodchk(code);
  // The destination.
  auto route = [&](int32_t k, const std::string &name) {
    if (xdroute(k, name.data(), static_cast<int32_t>(name.size())) != 0) result = 1020;
  };
  bool toLog = false;
  g_file = CodeFile{};
  std::string path, ref;
  if (codeTarget(code, &path, &ref) == 1) {
    // A file: written as a temporary file beside it (zxucode renames it).
    kx_output_file out{};
    const char *reason = nullptr;
    const std::string temp = beginOutput(path, &out, &reason);
    char name[QUV_FILEREF_NAME_LENGTH + 1] = {};
    char text[1024];
    if (temp.empty()) {
      unwritable(path, reason, text);
      result = 1020;
    } else if (xxrasgn("", 0, temp.data(), static_cast<int32_t>(temp.size()), name) != 0) {
      kx_end_output_file(&out, 0, &reason);
      result = 1020;
    } else {
      std::memcpy(code->tempFileref, name, std::min<size_t>(std::strlen(name), 8));
      code->tempFilerefAssigned = 1;
      g_file.active = true;
      g_file.path = path;
      g_file.temp = temp;
      g_file.out = out;
      g_file.fileref = ref;
      route(QUV_DEST_FILEREF, name);
      xdselect(QUV_OUT_PRINT);
    }
  } else if (code->catalogFlag) {
    std::string lib = partText(code->catalogEntry[0]), cat = partText(code->catalogEntry[1]);
    std::string entry = partText(code->catalogEntry[2]), type = partText(code->catalogEntry[3]);
    if (lib.empty()) lib = option("USER");
    if (lib.empty()) lib = "WORK";
    if (entry.empty()) entry = partText(code->defaultEntryName);
    if (entry.empty()) entry = "QUVCODE";
    if (type.empty()) type = partText(code->defaultEntryType);
    if (type.empty()) type = code->xml ? "XML" : "SOURCE";
    std::string name = upper(lib + "." + cat + "." + entry + "." + type);
    if (name.size() > 132) name.resize(132);
    setPart(code->catalogEntry[0], lib.data(), lib.size());
    setPart(code->catalogEntry[2], entry.data(), entry.size());
    setPart(code->catalogEntry[3], type.data(), type.size());
    route(QUV_DEST_CATALOG, name);
    if (result != 1020) xpmlog(678, 39, static_cast<int>(name.size()), name.c_str());
    xdselect(QUV_OUT_PRINT);
    if (quv_dest_control *c = xdcontrol()) c->pageDecorations = 0;
  } else if (code->fileKind == 2) {
    const std::string name = upper(std::string(code->fileName, code->fileNameLength));
    if (name == "PRINT") {
      xdselect(QUV_OUT_PRINT);
    } else if (name == "LOG") {
      toLog = true;
    } else {
      result = 1020;  // a file reference that is not assigned
    }
  } else {
    toLog = true;
  }
  if (toLog) xdselect(QUV_OUT_LOG);
  code->destinationControl = xdcontrol();
  if (code->destinationControl) std::memcpy(code->savedControl, code->destinationControl, sizeof code->savedControl);
  if (!code->xml && code->destinationControl) {
    static_cast<quv_dest_control *>(code->destinationControl)->lineSize = code->lineSize ? code->lineSize : 78;
    xdnewpg();
  }
  // Missing values are written as "." while the code is written.
  const std::string missing = option("MISSING");
  code->savedMissing = 0;
  if (!missing.empty() && missing != ".") {
    code->savedMissing = missing[0];
    xoptset("MISSING", ".", 1);
  }
  if (result != 0 && code->statement) {
    const std::string n = stmtName(code->statement);
    xpmlog(678, 1, static_cast<int>(n.size()), n.c_str());
  }
  code->status = result;
  return result;
}

int32_t zcodcls(codeOptions *code) {
  int32_t result = 0;
  if (code->savedMissing) xoptset("MISSING", &code->savedMissing, 1);
  code->savedMissing = 0;
  auto *control = static_cast<quv_dest_control *>(code->destinationControl);
  const bool log = !code->catalogFlag && !code->tempFilerefAssigned &&
                   (code->fileKind == 0 ||
                    (code->fileKind == 2 && upper(std::string(code->fileName, code->fileNameLength)) == "LOG"));
  const bool print = !code->catalogFlag && code->fileKind == 2 &&
                     upper(std::string(code->fileName, code->fileNameLength)) == "PRINT";
  if (log) {
    if (control) control->lineSize = reinterpret_cast<const quv_dest_control *>(code->savedControl)->lineSize;
    xdselect(QUV_OUT_LOG);
    return 0;
  }
  if (!print) {
    const int32_t kind = code->previousDestinationKind == QUV_DEST_NONE ? QUV_DEST_DEFAULT : code->previousDestinationKind;
    const std::string name(code->previousDestination, strnlen(code->previousDestination, 8));
    if (xdroute(kind, name.data(), static_cast<int32_t>(name.size())) != 0) result = 1020;
  }
  if (code->tempFilerefAssigned) {
    xxrdasg(code->tempFileref, static_cast<int32_t>(strnlen(code->tempFileref, 8)));
    code->tempFilerefAssigned = 0;
  }
  if (control) {
    if (print) control->lineSize = reinterpret_cast<const quv_dest_control *>(code->savedControl)->lineSize;
    else std::memcpy(control, code->savedControl, sizeof code->savedControl);
  }
  xdselect(QUV_OUT_LOG);
  xdnewpg();
  return result;
}

namespace {

// A code file given up: its temporary file goes, the file in its place
// stays as it was.
void discardFile() {
  const char *reason = nullptr;
  if (g_file.active) kx_end_output_file(&g_file.out, 0, &reason);
  g_file = CodeFile{};
}

// The temporary file, complete, takes the code file's place: 678/37 (or
// 678/38 for a file reference) only then. A file not written whole, or
// one that cannot be renamed, ends the step with 678/40 and its reason.
void finishFile() {
  if (!g_file.active) return;
  CodeFile f = g_file;
  g_file = CodeFile{};
  // A file is checked for every byte the lines made; a device takes them
  // as they come.
  std::error_code ec;
  const bool device = f.out.target == nullptr;
  const auto size = device ? 0 : std::filesystem::file_size(f.temp, ec);
  const char *reason = nullptr;
  if (f.failed || ec || (!device && static_cast<int64_t>(size) != f.bytes)) {
    kx_end_output_file(&f.out, 0, &reason);
    reason = "not every line could be written";
  } else {
    // The code file gets the mode of the file it replaces, or that of a
    // new file, is synced and renamed into place.
    kx_end_output_file(&f.out, 1, &reason);
  }
  if (reason) {
    const std::string why = reason;  // strerror's text, before anything else runs
    char text[1024];
    const int32_t n = unwritable(f.path, why.c_str(), text);
    zxuStepFails(QUV_RC_STATEMENT_ERRORS, 870, text, n);
  }
  if (!f.fileref.empty()) xpmlog(678, 38, static_cast<int>(f.fileref.size()), f.fileref.c_str());
  else xpmlog(678, 37, static_cast<int>(f.path.size()), f.path.c_str());
}

}  // namespace

int32_t zxucode(int32_t k, const zxuDataSet *termData, procedureBlock *proc, zxuSession *session) {
  codeOptions *code = &session->code;
  // The names go into the call line; zxucodeCheck has tried them before
  // the step ran.
  char terms[160], config[160];
  if (!termData || !zxuNamed(*termData) || getDatasetString(termData, terms, sizeof terms) < 0) {
    xpmlog(710, 873);
    return 873;
  }
  if (!proc || !zxuNamed(proc->configData) || getDatasetString(&proc->configData, config, sizeof config) < 0) {
    xpmlog(710, 874);
    return 874;
  }
  if (zcodopn(code, nullptr) != 0) {
    xpmlog(710, 870);
    zcodcls(code);
    discardFile();
    return 870;
  }
  xdflush();
  comment(code, "****************************************");
  comment(code, " Begin Scoring Code from PROC ZXUTIL ***");
  comment(code, kBanner);
  xdflush();
  if (k >= 1) {
    const std::string n = std::to_string(k);
    line(code, "array tempfactor [" + n + "] _temporary_;");
    line(code, "array factor [" + n + "] _factor1-_factor" + n + ";");
  }
  // The session's cell weighting and factor prefix, as ZXSCORE reads them.
  const int32_t cw = session->weighting.cellWeighting;
  const char *weighting = cw == ZXU_CW_LOG ? "LOG" : cw == ZXU_CW_BINARY ? "BIN" : "NONE";
  const std::string prefix = session->factors.prefix && session->factors.prefixLength > 0
                                 ? std::string(session->factors.prefix, static_cast<size_t>(session->factors.prefixLength))
                                 : std::string("_COL_");
  const std::string call = std::string("i = zxscore(text, ") + config + ", " + terms + ", " +
                           std::to_string(k >= 1 ? k : 0) + ", \"" + weighting + "\", \"" + prefix + "\", " +
                           (k >= 1 ? "tempfactor[1]" : ".") + ");";
  line(code, call);
  if (k >= 1) line(code, "do i = 1 to " + std::to_string(k) + "; factor[i] = tempfactor[i]; end;");
  line(code, "drop i;");
  xdflush();
  comment(code, kBanner);
  comment(code, "* END Scoring Code from PROC ZXUTIL ****");
  comment(code, kBanner);
  xdflush();
  if (zcodcls(code) > 4) {
    discardFile();
    xpmlog(710, 291);
    zxuFailureExit(291);
  }
  finishFile();
  return 0;
}

int32_t zxucodeCheck(zxuSession *session, char *text, int32_t *length) {
  codeOptions *code = &session->code;
  *length = 0;
  auto refuse = [&](int32_t number) {
    xpmlog(710, number);
    *length = zxuFailureText(number, text);
    return number;
  };
  char name[160];
  if (!zxuNamed(session->output.termData) || getDatasetString(&session->output.termData, name, sizeof name) < 0)
    return refuse(873);
  if (!zxuNamed(session->proc.configData) || getDatasetString(&session->proc.configData, name, sizeof name) < 0)
    return refuse(874);
  if (zcodchk(code) != 0) return refuse(870);
  std::string path, ref;
  const int32_t target = codeTarget(code, &path, &ref);
  if (target < 0) {
    const std::string n = upper(std::string(code->fileName, code->fileNameLength));
    xpmlog(678, 41, static_cast<int>(n.size()), n.c_str());
    *length = xpmstr(text, 678, 41, static_cast<int>(n.size()), n.c_str());
    return 870;
  }
  if (code->catalogFlag) {
    std::string lib = partText(code->catalogEntry[0]);
    if (lib.empty()) lib = option("USER");
    if (lib.empty()) lib = "WORK";
    const std::string probe = lib + ".QUVCODE";
    if (xoexist(probe.data(), static_cast<int32_t>(probe.size())) < 0) {
      xpmlog(678, 42, static_cast<int>(lib.size()), lib.c_str());
      *length = xpmstr(text, 678, 42, static_cast<int>(lib.size()), lib.c_str());
      return 870;
    }
  }
  if (target == 1) {
    // A folder in the file's place, or a folder that takes no new file,
    // is found now, before the step changes anything.
    char probe[QUV_FILEREF_NAME_LENGTH + 1] = {};
    bool folder = false;
    if (xxrasgn("", 0, path.data(), static_cast<int32_t>(path.size()), probe) == 0) {
      folder = xxrisdir(probe, static_cast<int32_t>(std::strlen(probe))) == 1;
      xxrdasg(probe, static_cast<int32_t>(std::strlen(probe)));
    }
    if (folder) {
      *length = unwritable(path, "it is a folder", text);
      return 870;
    }
    kx_output_file out{};
    const char *reason = nullptr;
    if (beginOutput(path, &out, &reason).empty()) {
      *length = unwritable(path, reason, text);
      return 870;
    }
    kx_end_output_file(&out, 0, &reason);
  }
  return 0;
}
