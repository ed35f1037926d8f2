; Tessary sample: part of a mailer control file; tessary-compile reads its DIAL and COST
; sections (see tools/compile/README.md) and skips the other statements.
ADDRESS 2:2410/100
DIAL  0  00                 ; domestic and international prefixes
  49-40-                    ; own area: the area code is removed
  49-30-     0/             ; Berlin with the trunk prefix
  44-20-     00-44-20-/#    ; London through a calling card: suffix #
  000-       Internet       ; IP nodes: dotted address
  1-416-555- 001-416-555-/
END
COST  4  30                 ; domestic and international cost
  49-40-     1
  49-30-     6
  49-89-     8              ; cost only: dialled through DOM
  1-         25             ; cost only: dialled through INTL
  61-        45
  000-       0
END
