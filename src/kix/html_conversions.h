// HTML to the simple XML the ingest document parses, and HTML to text for
// pre-tokenised documents.
//
// The five conversions share one byte scanner: the text of the readable
// region ("<html" ... "</html>", or "<pwq_text>" ... "</pwq_text>") is kept,
// comments, scripts and other tags are dropped leaving a blank, and some
// conversions turn META tags into elements of their own. They never fail:
// an unterminated comment, script, style or tag ends the scan with the text
// gathered so far.
//
// Text is written so that the XML reader takes it: character references and
// named entities are decoded into UTF-8, control characters become blanks,
// and "&", "<", ">" are written as XML entities (the plain-text outputs of
// the tqx conversions are decoded but not escaped). A META tag makes an
// element only when its name is an XML-safe name (a letter or "_", then
// letters, digits, "_", "-", "."); its content is decoded and escaped.
//
// Every function empties its outputs first; a null input acts as "".
#pragma once

struct d_string;

// META elements, "<pwq_text>", the text of the pwq_text region, "</pwq_text>".
// Line ends are removed before the scan.
void ig_parse_html_to_simple_xml(d_string *out, const char *html);
// "<?xml?><body>" text "</body>": a line end in the region gives " . ",
// every dropped tag one blank; META tags make no element.
void ig_parse_simple_html_to_simple_xml(d_string *out, const char *html);
// META elements, "<body>", text, "</body>": only "<html>" opens the region,
// and blanks are never doubled nor leading.
void ig_parse_simple_html_to_cleaned_simple_xml(d_string *out, const char *html);
// META elements (each followed by a line feed; an unquoted name is read up to
// a blank), "<body>\n", text, "\n</body>\n", "<title>", title, "</title>\n".
// Style blocks are dropped and "<script>" without attributes is a script.
void chinese_vusksearch_html_to_xml(d_string *out, const char *html);
// title = the last title as written; out = the text, scanned as by
// chinese_vusksearch_html_to_xml (META tags are ordinary tags).
void tqx_html_to_text(d_string *title, d_string *out, const char *html);
// title = the bytes between the first "<title>" and the first "</title>"
// (any case) when that order holds, else empty; out = the document through
// fast_html_to_text with nothing blanked and no META handling.
void new_tqx_html_to_text(d_string *title, d_string *out, const char *html);
