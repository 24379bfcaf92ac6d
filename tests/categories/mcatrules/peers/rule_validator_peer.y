/* The rule validator's productions as a bison parser, with the tree its
   callbacks build and the three strict checks over that tree, written apart
   from the validator so that the two can be compared. */
%define api.prefix {peerrv}
%code requires {
#include <stddef.h>
struct peer_node;
}
%code {
#include <stdlib.h>
#include <string.h>
int peerrvlex(void);
void peerrverror(const char *message);
void peer_rule_scan_begin(const char *text, size_t length);
void peer_rule_scan_end(void);
static struct peer_node *take(int type);
static struct peer_node *typed(struct peer_node *list, int type, int number);
static struct peer_node *with_children(int type, int number, struct peer_node *a, struct peer_node *b);
static struct peer_node *list_add(struct peer_node *list, struct peer_node *child);
static struct peer_node *term_in(const char *field);
static struct peer_node *root;
}

%union {
  int number;
  char *text;
  struct peer_node *node;
}

%token LPAREN RPAREN COMMA AND OR NOT MIN MINOC MAXOC DIST START END ORD SENT PAR ORDDIST
%token MAXSENT MAXPAR PARPOS NOTIN NOTINSENT NOTINPAR NOTINDIST UNDERSCORE QUOTE TERM
%token EQUALS COLON LESS_THAN GREATER_THAN BOOL_NUMBER FLOAT_NUMBER LEXER_ERROR
%token <number> INT_NUMBER
%token <text> FIELD
%type <node> expr expr_list expr_or_term term

%%
root: expr { root = $1; };
expr: LPAREN AND expr_list RPAREN { $$ = typed($3, 2, -1); }
    | LPAREN OR expr_list RPAREN { $$ = typed($3, 3, -1); }
    | LPAREN NOT COMMA expr_or_term RPAREN { $$ = with_children(4, -1, $4, NULL); }
    | LPAREN MIN INT_NUMBER expr_list RPAREN { $$ = typed($4, 5, $3); }
    | LPAREN MINOC INT_NUMBER expr_list RPAREN { $$ = typed($4, 6, $3); }
    | LPAREN MAXOC INT_NUMBER expr_list RPAREN { $$ = typed($4, 7, $3); }
    | LPAREN DIST INT_NUMBER expr_list RPAREN { $$ = typed($4, 8, $3); }
    | LPAREN START INT_NUMBER expr_list RPAREN { $$ = typed($4, 9, $3); }
    | LPAREN END INT_NUMBER expr_list RPAREN { $$ = typed($4, 10, $3); }
    | LPAREN ORD expr_list RPAREN { $$ = typed($3, 11, -1); }
    | LPAREN SENT expr_list RPAREN { $$ = typed($3, 12, -1); }
    | LPAREN PAR expr_list RPAREN { $$ = typed($3, 13, -1); }
    | LPAREN ORDDIST INT_NUMBER expr_list RPAREN { $$ = typed($4, 14, $3); }
    | LPAREN MAXSENT INT_NUMBER expr_list RPAREN { $$ = typed($4, 15, $3); }
    | LPAREN MAXPAR INT_NUMBER expr_list RPAREN { $$ = typed($4, 16, $3); }
    | LPAREN PARPOS INT_NUMBER expr_list RPAREN { $$ = typed($4, 17, $3); }
    | LPAREN NOTIN COMMA expr_or_term COMMA expr_or_term RPAREN { $$ = with_children(18, -1, $4, $6); }
    | LPAREN NOTINSENT COMMA expr_or_term COMMA expr_or_term RPAREN { $$ = with_children(19, -1, $4, $6); }
    | LPAREN NOTINPAR COMMA expr_or_term COMMA expr_or_term RPAREN { $$ = with_children(20, -1, $4, $6); }
    | LPAREN NOTINDIST INT_NUMBER COMMA expr_or_term COMMA expr_or_term RPAREN { $$ = with_children(21, $3, $5, $7); }
    | LPAREN OR RPAREN { $$ = take(0); }
    ;
expr_list: expr_list COMMA expr_or_term { $$ = list_add($1, $3); }
         | COMMA expr_or_term { $$ = list_add(take(0), $2); }
         ;
expr_or_term: expr | term;
term: QUOTE TERM QUOTE { $$ = term_in(""); }
    | UNDERSCORE FIELD COLON QUOTE TERM QUOTE { $$ = term_in($2); }
    | UNDERSCORE FIELD EQUALS QUOTE TERM QUOTE { $$ = term_in($2); }
    | UNDERSCORE FIELD COLON BOOL_NUMBER { $$ = term_in($2); }
    | UNDERSCORE FIELD LESS_THAN FLOAT_NUMBER { $$ = term_in($2); }
    | UNDERSCORE FIELD GREATER_THAN FLOAT_NUMBER { $$ = term_in($2); }
    ;
%%

struct peer_node {
  int type;  /* 0 untyped, 1 term, then the operators */
  struct peer_node *parent;
  int nb;
  struct peer_node *children[64];
  int number;
  int field;
};

/* The nodes, kept from one parse to the next (nb_nodes of them in use);
   the field names and token texts of one parse, freed after it. */
static struct peer_node *nodes[4096];
static int nb_nodes, nb_made;
static char *names[256];
static int nb_names;
static char *texts[4096];
static int nb_texts;
static int overflow;

/* A copy of a token's text, freed with the parse. */
char *peer_rule_keep_text(const char *text) {
  static char empty[1];
  if (nb_texts == 4096) {
    overflow = 1;
    return empty;
  }
  return texts[nb_texts++] = strdup(text);
}

void peerrverror(const char *message) { (void)message; }

static struct peer_node *take(int type) {
  static struct peer_node spare;
  if (nb_nodes == 4096) {
    overflow = 1;
    memset(&spare, 0, sizeof spare);
    return &spare;
  }
  if (nb_nodes == nb_made) nodes[nb_made++] = malloc(sizeof(struct peer_node));
  struct peer_node *n = nodes[nb_nodes];
  n->parent = NULL;
  n->nb = 0;
  n->type = type;
  n->number = -1;
  n->field = -1;
  ++nb_nodes;
  return n;
}

static struct peer_node *list_add(struct peer_node *list, struct peer_node *child) {
  if (list->nb == 64) {
    overflow = 1;
    return list;
  }
  list->children[list->nb++] = child;
  child->parent = list;
  return list;
}

static struct peer_node *typed(struct peer_node *list, int type, int number) {
  list->type = type;
  list->number = number;
  return list;
}

static struct peer_node *with_children(int type, int number, struct peer_node *a, struct peer_node *b) {
  struct peer_node *n = take(type);
  n->number = number;
  list_add(n, a);
  if (b != NULL) list_add(n, b);
  return n;
}

/* Field numbers in order of first appearance; the bare terms' name is "". */
static struct peer_node *term_in(const char *field) {
  int i = 0;
  while (i < nb_names && strcmp(names[i], field) != 0) ++i;
  if (i == nb_names) {
    if (nb_names == 256) overflow = 1; else names[nb_names++] = strdup(field);
  }
  struct peer_node *n = take(1);
  n->field = i;
  return n;
}

static int counts_ok(const struct peer_node *n) {
  int ok;
  switch (n->type) {
    case 0: return 0;
    case 1: return 1;
    case 2: ok = n->nb >= 2 || (n->nb == 1 && n->parent == NULL); break;
    case 3: case 6: case 7: case 9: case 10: case 15: case 16: case 17: ok = n->nb >= 1; break;
    case 4: ok = n->nb == 1; break;
    case 5: ok = n->nb >= n->number; break;
    case 8: case 12: case 13: ok = n->nb >= 2 || (n->nb == 1 && n->children[0]->type != 1); break;
    case 11: case 14: ok = n->nb >= 2; break;
    default: ok = n->nb == 2; break;
  }
  for (int i = 0; ok && i < n->nb; ++i) ok = counts_ok(n->children[i]);
  return ok;
}

static int nesting_ok(const struct peer_node *n) {
  if (n->type == 0) return 0;
  if (n->type == 4 && (n->parent == NULL || n->parent->type != 2)) return 0;
  for (int i = 0; i < n->nb; ++i)
    if (!nesting_ok(n->children[i])) return 0;
  return 1;
}

/* -1 when the terms below differ or there are none. */
static int common_field(const struct peer_node *n) {
  if (n->type == 1) return n->field;
  if (n->nb == 0) return -1;
  int f = common_field(n->children[0]);
  for (int i = 1; f != -1 && i < n->nb; ++i)
    if (common_field(n->children[i]) != f) f = -1;
  return f;
}

static int fields_ok(const struct peer_node *n) {
  switch (n->type) {
    case 0: return 0;
    case 1: return 1;
    case 8: case 11: case 12: case 13: case 14: case 15: case 16: case 17:
    case 18: case 19: case 20: case 21:
      return common_field(n) != -1;
    default:
      for (int i = 0; i < n->nb; ++i)
        if (!fields_ok(n->children[i])) return 0;
      return 1;
  }
}

/* The verdict on a rule text under the switches: 1 valid, 0 invalid, -1
   when the text was beyond the peer's fixed tables. */
int peer_rule_verdict(const char *text, int counts, int nesting, int fields) {
  size_t length = strlen(text);
  char *copy = malloc(length + 1);
  memcpy(copy, text, length + 1);
  for (size_t i = 0; i < length; ++i) {
    if ((unsigned char)copy[i] >= 0x80) copy[i] = 'X';
    else if (copy[i] == '"' && i > 0 && copy[i - 1] == '\\') copy[i] = copy[i - 1] = 'X';
  }
  root = NULL;
  nb_nodes = nb_names = nb_texts = overflow = 0;
  peer_rule_scan_begin(copy, length);
  int valid = peerrvparse() == 0 && root != NULL;
  peer_rule_scan_end();
  if (valid && counts) valid = counts_ok(root);
  if (valid && nesting) valid = nesting_ok(root);
  if (valid && fields) valid = fields_ok(root);
  for (int i = 0; i < nb_names; ++i) free(names[i]);
  for (int i = 0; i < nb_texts; ++i) free(texts[i]);
  free(copy);
  return overflow ? -1 : valid;
}
