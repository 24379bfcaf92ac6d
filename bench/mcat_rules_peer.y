/* The peer parser of the category-rule benchmark: a rule line into its
   prefix code (operator, argument, child count, 1000 + term) and term
   texts, as the engine's parser gives them for these forms. */
%define api.prefix {mcrpeer}
%{
#include "mcat_rules_peer.h"
int mcrpeerlex(void);
static void mcrpeererror(const char *message) { (void)message; mcat_peer_failed(); }
%}
%union { int number; int code; int at; }
%token <code> KW ARGKW
%token <number> NUMBER
%token STRING FIELD
%type <at> opener
%%
line: NUMBER ':' node value ;
value: %empty | ':' NUMBER ;
node: opener operands ')' { mcat_peer_close($1); } ;
opener: '(' KW { $$ = mcat_peer_open($2, -1); }
      | '(' ARGKW { $$ = mcat_peer_open($2 % 32, $2 / 32); } ;
operands: %empty | operands ',' operand | operands ',' ;
operand: node
       | STRING { mcat_peer_term(); }
       | FIELD ':' STRING { mcat_peer_term(); }
       | FIELD ':' NUMBER { mcat_peer_term(); }
       | FIELD '>' NUMBER { mcat_peer_term(); } ;
%%
