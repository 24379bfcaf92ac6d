// The browsable topic tree: one folder per topic under a root, its child
// list "subcats.txt", its list of up to ten documents "docs.txt" placed there
// by a category object, and its page "index.html". Topic ids are checked
// before any path is made of them (see valid ids in docs/taxonomy.md);
// scratch files go to a private temporary folder, removed at the end; the
// working directory is never changed.
#pragma once

#include <cstdint>
#include <cstdio>

struct d_string;
struct dd_string;

// Creates the topic folders (the root too when it is missing) and writes
// every "subcats.txt": "TOPIC:<id>", then per "<narrow" or "<symbolic"
// child "<last level>[@]:<child id>". 1 when every topic was written; 0
// after "Unable to open %s.\n" (level 0), a refused id, or "Can't create
// directory %s\n." on standard error (the run stops there).
int32_t extract_subcats(const char *root, const char *structure_path);

// Creates the missing folders of root/relative level by level (mode 0777
// under the umask). 1 when all of them exist afterwards; 0 for a refused
// relative path.
int32_t create_subdir(const char *root, const char *relative);

// Categorises the documents of the list (one XML file path a line) with
// the category object and writes every "docs.txt", merging with the lists
// already there when asked. 0 when the list or the object cannot be read,
// or after "Invalid format in sorted categorization file." on standard
// error.
int32_t build_doc_list_files(const char *root, const char *object_path, const char *document_list,
                             int32_t merge);

// Writes the "docs.txt" files from a categorisation list sorted in
// descending order ("<id><FILENAME><path></FILENAME>" lines): the first ten
// paths of each id, merged with the first lines of the list already there
// when asked (the 20 lines sorted, the first ten kept). 0 on a line
// without the two marks or a refused id (the lists before it stay), else 1.
int32_t analyze_categ_result(const char *root, FILE *sorted, int32_t merge);

// The categorisation list of the documents of the open list, to the
// stream. 0 when the object cannot be loaded.
int32_t categorize_docs(FILE *out, const char *object_path, FILE *document_list);

// Prints "<path> ==> <category>\n" per match on standard output. 0 when
// the list or the object cannot be read.
int32_t build_categorized_filelist(const char *object_path, const char *document_list, int32_t unused);

// From the file's position on, the first line beginning with the key gives
// the rest of the line and 1; else out is empty and 0.
int32_t find_file_info(d_string *out, const char *key, FILE *file);

// Rewrites the page of every topic of the structure file. 0 when the file
// cannot be read or a page could not be written.
int32_t build_all_html(const char *root, const char *structure_path);

// Writes topic_dir/index.html; in deep mode each subtopic shows its own
// children. 0 after "Directory does not exist : %s\n" on standard error, or
// when the child list cannot be read.
int32_t update_branch_html(const char *topic_dir, int32_t deep);

// The level names and links ("<id>/<level>/index.html") of the children
// listed in root/id/subcats.txt; their number.
int32_t get_sub_sub_cats(dd_string *names, dd_string *links, const char *root, const char *id);

// The document's source, section, headline, abstract and date elements,
// as written; 1 when any was found. 0 after "Document not found: %s\n" on
// standard error.
int32_t get_info_from_doc(d_string *out, const char *document_path);
