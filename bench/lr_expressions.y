/* The expression grammar of bench_lr as a bison parser (bison's default
   tables), with a scanner over the same tokens: single-letter names, + * ( )
   and blanks. Built into bench_lr only. */
%define api.prefix {lrb}
%define api.pure full
%param {const char **cursor}

%{
int lrblex(int *value, const char **cursor);
void lrberror(const char **cursor, const char *message);
%}

%define api.value.type {int}
%token ID PLUS TIMES LP RP

%%
e: e PLUS t | t;
t: t TIMES f | f;
f: LP e RP | ID;
%%

int lrblex(int *value, const char **cursor) {
  const char *p = *cursor;
  while (*p == ' ') ++p;
  *value = 0;
  int token;
  switch (*p) {
    case 0: *cursor = p; return 0;
    case '+': token = PLUS; break;
    case '*': token = TIMES; break;
    case '(': token = LP; break;
    case ')': token = RP; break;
    default:
      if (*p < 'a' || *p > 'z') { *cursor = p; return LRBerror; }
      token = ID;
  }
  *cursor = p + 1;
  return token;
}

void lrberror(const char **cursor, const char *message) { (void)cursor; (void)message; }

/* 1 when the text parses. */
int lrb_parse_text(const char *text) { return lrbparse(&text) == 0; }
