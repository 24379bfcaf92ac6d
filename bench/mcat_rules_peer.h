/* The actions of the peer rule parser (bench_mcatrules). */
#pragma once
#ifdef __cplusplus
extern "C" {
#endif
int mcat_peer_keyword(const char *text);
int mcat_peer_open(int code, int argument);
void mcat_peer_close(int at);
void mcat_peer_term(void);
void mcat_peer_text(const char *text, int length);
void mcat_peer_failed(void);
void mcat_peer_scan(const char *line);
#ifdef __cplusplus
}
#endif
