# A second reading of the HTML clean-up: markup, scripts, "&nbsp;" and
# "&amp;" blanked in place, META keywords and description kept on request.
# Writes the cleaned bytes of the file given to the path given.
import sys

KEEP_META = int(sys.argv[3])


def cleanup(data, keep_meta):
    t = bytearray(data)
    n = len(t)
    nul = t.find(0)
    if nul >= 0:
        n = nul

    def at(p, words):
        return any(t[p:p + len(w)] == w for w in words)

    def blank(p, k):
        for j in range(p, min(p + k, n)):
            t[j] = 32

    p = 0
    in_tag = in_script = False
    while p < n:
        c = t[p]
        if not in_tag:
            if c == ord('<'):
                t[p] = 32
                in_tag = True
                if at(p + 1, (b'script', b'SCRIPT', b'Script')):
                    in_script = True
                p += 1
            elif c == ord('&') and at(p, (b'&nbsp;',)):
                blank(p, 6)
                p += 6
            elif c == ord('&') and at(p, (b'&amp;',)):
                blank(p, 5)
                p += 5
            else:
                p += 1
            continue
        if c == ord('>') and not in_script:
            t[p] = 32
            in_tag = False
            p += 1
            continue
        if in_script and at(p, (b'</script>', b'</SCRIPT>', b'</Script>')):
            blank(p, 9)
            in_script = False
            p += 9
            continue
        if keep_meta and at(p, (b'meta', b'META', b'Meta')):
            blank(p, 4)
            p += 4
            seen = False
            while p < n and t[p] != ord('>'):
                if at(p, (b'name="', b'NAME="', b'Name="')):
                    blank(p, 6)
                    p += 6
                    if at(p, (b'keywords', b'KEYWORDS', b'Keywords', b'KeyWords')):
                        blank(p, 8)
                        seen = True
                        p += 8
                    elif at(p, (b'description', b'DESCRIPTION', b'Description')):
                        blank(p, 11)
                        seen = True
                        p += 11
                    if p < n:
                        t[p] = 32
                    p += 1
                elif seen and at(p, (b'content="', b'CONTENT="', b'Content="')):
                    blank(p, 9)
                    p += 9
                    while p < n and t[p] != ord('"'):
                        p += 1
                    seen = False
                    if p < n:
                        t[p] = 32
                        p += 1
                else:
                    t[p] = 32
                    p += 1
            continue
        t[p] = 32
        p += 1
    return bytes(t)


open(sys.argv[2], 'wb').write(cleanup(open(sys.argv[1], 'rb').read(), KEEP_META))
