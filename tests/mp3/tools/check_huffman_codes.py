#!/usr/bin/env python3
"""Checks the layer III Huffman code tables in huffman_codes.py against mpg123, used as a
black box (needs mpg123 on the PATH; nothing here reads any decoder's source).

For each table it crafts MPEG-1 layer III mono frames whose first big-value pair is coded
with a chosen bit string (region 0 = band 0 of the table under test, the other regions
table 0), decodes them with mpg123 to floats and fits the output against the responses of
single lines found with table 1, which gives the decoded pair. Starting from all zeros, it
walks the code tree in lexicographic order: the code word found for the current prefix,
its length (the shortest prefix whose continuation no longer matters), then the next code
word after it, until the all-ones end. The walk must meet every pair exactly once.

    python3 tests/mp3/tools/check_huffman_codes.py [TABLE ...]
"""
import os
import subprocess
import sys
import array

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from huffman_codes import CODES, LENGTHS  # noqa: E402


class BW:
    def __init__(s): s.bits=[]
    def put(s,v,n):
        for i in range(n-1,-1,-1): s.bits.append((v>>i)&1)
    def putstr(s,st):
        for ch in st: s.bits.append(int(ch))
    def bytes(s,n):
        b=s.bits+[0]*(n*8-len(s.bits))
        return bytes(int(''.join(map(str,b[i:i+8])),2) for i in range(0,n*8,8))
FRAME=417
def frame(table, bits, gain=220):
    hdr=bytes([0xFF,0xFB,0x90,0xC0])
    w=BW(); w.put(0,9); w.put(0,5); w.put(0,4)
    on = bits is not None
    n = len(bits) if on else 0
    w.put(n,12); w.put(288 if on else 0,9); w.put(gain,8); w.put(0,4); w.put(0,1)
    w.put(table,5); w.put(0,5); w.put(0,5); w.put(0,4); w.put(0,3); w.put(0,1); w.put(0,1); w.put(0,1)
    w.put(0,12); w.put(0,9); w.put(0,8); w.put(0,4); w.put(0,1)
    w.put(0,5); w.put(0,5); w.put(0,5); w.put(0,4); w.put(0,3); w.put(0,1); w.put(0,1); w.put(0,1)
    if on: w.putstr(bits)
    return hdr + w.bytes(FRAME-4)
def decode(frames):
    r=subprocess.run(['mpg123','-q','--no-gapless','-e','f32','-s','-'],input=b''.join(frames),capture_output=True)
    a=array.array('f'); a.frombytes(r.stdout); return list(a)
SIL=frame(0,None)
def probe(table, bits):
    return decode([SIL,SIL,frame(table,bits),SIL,SIL,SIL])[2*1152:5*1152]
B=[probe(1,'0101'+'1'*40), probe(1,'00101'+'1'*40), probe(1,'1010'+'1'*40), probe(1,'10010'+'1'*40)]
N=4
G=[[sum(p*q for p,q in zip(B[i],B[j])) for j in range(N)] for i in range(N)]
def solve(y):
    b=[sum(p*q for p,q in zip(B[i],y)) for i in range(N)]
    M=[G[i][:]+[b[i]] for i in range(N)]
    for c in range(N):
        piv=max(range(c,N),key=lambda r:abs(M[r][c])); M[c],M[piv]=M[piv],M[c]
        for r in range(N):
            if r!=c:
                f=M[r][c]/M[c][c]
                M[r]=[a-f*bb for a,bb in zip(M[r],M[c])]
    return [M[i][N]/M[i][i] for i in range(N)]
def q(v):
    m=abs(v)**0.75; r=int(round(m))
    if abs(m-r)>0.02: raise Exception('bad fit %r'%v)
    return r
cache={}
def entry(table, bits, size):
    if (table, bits) in cache: return cache[(table, bits)]
    c=solve(probe(table,bits))
    x,y=q(c[0]),q(c[1])
    if size==16: x=min(x,15); y=min(y,15)
    cache[(table, bits)]=x*size+y
    return cache[(table, bits)]
def walk(table):
    size = int(round(len(CODES[table]) ** 0.5))
    found = {}
    pv = 0
    pl = 0
    while True:
        P = format(pv, '0%db' % pl) if pl else ''
        zb = P + '0' * (20 - len(P)) + '1' * 60
        e = entry(table, zb, size)
        lo, hi = 1, 20
        while lo < hi:
            mid = (lo + hi) // 2
            if entry(table, zb[:mid] + ('1' if zb[mid] == '0' else '0') + '1' * 80, size) == e:
                hi = mid
            else:
                lo = mid + 1
        length = lo
        code = int(zb[:length], 2)
        if e in found:
            raise SystemExit('table %d: pair %d met twice' % (table, e))
        found[e] = (code, length)
        if code + 1 == (1 << length):
            break
        pv = code + 1
        pl = length
    return size, found


def main():
    tables = [int(a) for a in sys.argv[1:]] or sorted(CODES)
    bad = 0
    for t in tables:
        size, found = walk(t)
        wrong = [i for i in range(size * size)
                 if found.get(i) != (CODES[t][i], LENGTHS[t][i])]
        print('table %2d: %d pairs walked, %d differ from huffman_codes.py' % (t, len(found), len(wrong)))
        bad += len(wrong) + (size * size - len(found))
    sys.exit(1 if bad else 0)


if __name__ == '__main__':
    main()
