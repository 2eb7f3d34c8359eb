      *****************************************************************
      * ZEMSAMP: a COBOL program that sorts its own records through
      * ZEMBAK. It opens a record-level sort with control statements,
      * releases records one at a time, returns them sorted and closes
      * the sort.
      *
      *   CALL "ZEMBAK" USING operation record-area length status
      *
      * operation, length and status are 16-bit binary items in machine
      * order (COMP-5); RETURN-CODE receives the status as well.
      *
      * Part 1 sorts three one-byte records. Part 2 sorts 20000 records
      * with a small CORE allowance, so that the engine writes runs to
      * work files and merges them; the program checks the order itself.
      * Part 3 closes a sort in the middle of its output.
      *
      * With GnuCOBOL:
      *   cobc -x ZEMSAMP.CBL
      *   COB_LIBRARY_PATH=../build/lib ./ZEMSAMP
      *****************************************************************
       IDENTIFICATION DIVISION.
       PROGRAM-ID. ZEMSAMP.
       DATA DIVISION.
       WORKING-STORAGE SECTION.
       01  ZB-OPERATION            PIC 9(4) COMP-5.
       01  ZB-LENGTH               PIC 9(4) COMP-5.
       01  ZB-STATUS               PIC 9(4) COMP-5.
       01  ZB-RECORD.
           05  ZB-KEY              PIC X.
           05  ZB-SEQUENCE         PIC 9(7).
           05  FILLER              PIC X(72).
       01  OP-OPEN                 PIC 9(4) COMP-5 VALUE 1.
       01  OP-RELEASE              PIC 9(4) COMP-5 VALUE 2.
       01  OP-RETURN               PIC 9(4) COMP-5 VALUE 3.
       01  OP-CLOSE                PIC 9(4) COMP-5 VALUE 4.

       01  SMALL-CONTROL           PIC X(15) VALUE "SORT(1,1,CHA,A)".
       01  LARGE-CONTROL           PIC X(24)
                                   VALUE "SORT(1,1,CHA,A) CORE(42)".
       01  SMALL-RECORDS           PIC X(3) VALUE "BAC".
       01  LETTERS                 PIC X(26)
                                   VALUE "ABCDEFGHIJKLMNOPQRSTUVWXYZ".

       01  SHOW-LENGTH             PIC 9(5).
       01  SHOW-STATUS             PIC 9(5).
       01  SHOW-COUNT              PIC 9(5).
       01  SHOW-FAULTS             PIC 9(5).
       01  I                       PIC 9(7) COMP-5.
       01  SEED                    PIC 9(9) COMP-5.
       01  LETTER-INDEX            PIC 9(4) COMP-5.
       01  HIGH-BITS               PIC 9(9) COMP-5.
       01  RECORD-COUNT            PIC 9(7) COMP-5 VALUE 20000.
       01  RETURNED                PIC 9(7) COMP-5.
       01  OUT-OF-ORDER            PIC 9(7) COMP-5.
       01  CODE-MISMATCHES         PIC 9(7) COMP-5 VALUE 0.
       01  PREVIOUS-KEY            PIC X.
       01  PREVIOUS-SEQUENCE       PIC 9(7).

       PROCEDURE DIVISION.
       MAIN-LINE.
           PERFORM SMALL-SORT
           PERFORM LARGE-SORT
           PERFORM CLOSE-WHILE-RETURNING
           MOVE CODE-MISMATCHES TO SHOW-FAULTS
           DISPLAY "RETURN-CODE DIFFERENT FROM STATUS " SHOW-FAULTS
           MOVE 0 TO RETURN-CODE
           STOP RUN.

      * B, A and C come back as A, B, C; then the end of the data.
       SMALL-SORT.
           DISPLAY "ZEMSAMP PART 1: SORT(1,1,CHA,A) OF B, A, C"
           MOVE SMALL-CONTROL TO ZB-RECORD
           MOVE 15 TO ZB-LENGTH
           MOVE OP-OPEN TO ZB-OPERATION
           PERFORM CALL-ZEMBAK
           MOVE ZB-STATUS TO SHOW-STATUS
           DISPLAY "OPEN STATUS " SHOW-STATUS
           PERFORM VARYING I FROM 1 BY 1 UNTIL I > 3
               MOVE SMALL-RECORDS(I:1) TO ZB-RECORD
               MOVE 1 TO ZB-LENGTH
               MOVE OP-RELEASE TO ZB-OPERATION
               PERFORM CALL-ZEMBAK
               MOVE ZB-STATUS TO SHOW-STATUS
               DISPLAY "RELEASE " SMALL-RECORDS(I:1)
                       " STATUS " SHOW-STATUS
           END-PERFORM
      * (The loops stop after more records than were released, so that
      * a sort that never ends its data cannot hold the program.)
           MOVE OP-RETURN TO ZB-OPERATION
           PERFORM CALL-ZEMBAK
           PERFORM VARYING I FROM 1 BY 1
                   UNTIL ZB-STATUS NOT = 0 OR I > 4
               MOVE ZB-LENGTH TO SHOW-LENGTH
               MOVE ZB-STATUS TO SHOW-STATUS
               DISPLAY "RETURN " ZB-RECORD(1:ZB-LENGTH)
                       " LENGTH " SHOW-LENGTH " STATUS " SHOW-STATUS
               PERFORM CALL-ZEMBAK
           END-PERFORM
           MOVE ZB-STATUS TO SHOW-STATUS
           DISPLAY "END OF DATA STATUS " SHOW-STATUS
           PERFORM CALL-ZEMBAK
           MOVE ZB-STATUS TO SHOW-STATUS
           DISPLAY "RETURN AFTER THE END STATUS " SHOW-STATUS.

      * 20000 records with keys A to Z in a scrambled order; the sort is
      * stable, so records with equal keys keep their input order.
       LARGE-SORT.
           DISPLAY "ZEMSAMP PART 2: 20000 RECORDS WITH CORE(42)"
           PERFORM OPEN-LARGE-SORT
           MOVE OP-RETURN TO ZB-OPERATION
           MOVE 0 TO RETURNED OUT-OF-ORDER
           MOVE LOW-VALUES TO PREVIOUS-KEY
           MOVE 0 TO PREVIOUS-SEQUENCE
           PERFORM CALL-ZEMBAK
           PERFORM UNTIL ZB-STATUS NOT = 0 OR RETURNED > RECORD-COUNT
               ADD 1 TO RETURNED
               IF ZB-LENGTH NOT = 80
                  OR ZB-KEY < PREVIOUS-KEY
                  OR (ZB-KEY = PREVIOUS-KEY
                      AND ZB-SEQUENCE NOT > PREVIOUS-SEQUENCE)
                   ADD 1 TO OUT-OF-ORDER
               END-IF
               MOVE ZB-KEY TO PREVIOUS-KEY
               MOVE ZB-SEQUENCE TO PREVIOUS-SEQUENCE
               PERFORM CALL-ZEMBAK
           END-PERFORM
           MOVE RETURNED TO SHOW-COUNT
           MOVE OUT-OF-ORDER TO SHOW-FAULTS
           MOVE ZB-STATUS TO SHOW-STATUS
           DISPLAY "RECORDS RETURNED " SHOW-COUNT
                   " OUT OF ORDER " SHOW-FAULTS
                   " END STATUS " SHOW-STATUS.

      * A CLOSE after the first RETURN ends the sort and deletes its
      * work files.
       CLOSE-WHILE-RETURNING.
           DISPLAY "ZEMSAMP PART 3: CLOSE AFTER THE FIRST RETURN"
           PERFORM OPEN-LARGE-SORT
           MOVE OP-RETURN TO ZB-OPERATION
           PERFORM CALL-ZEMBAK
           MOVE ZB-STATUS TO SHOW-STATUS
           DISPLAY "FIRST RECORD " ZB-KEY " STATUS " SHOW-STATUS
           MOVE OP-CLOSE TO ZB-OPERATION
           PERFORM CALL-ZEMBAK
           MOVE ZB-STATUS TO SHOW-STATUS
           DISPLAY "CLOSE STATUS " SHOW-STATUS
           MOVE OP-RETURN TO ZB-OPERATION
           PERFORM CALL-ZEMBAK
           MOVE ZB-STATUS TO SHOW-STATUS
           DISPLAY "RETURN AFTER CLOSE STATUS " SHOW-STATUS.

       OPEN-LARGE-SORT.
           MOVE LARGE-CONTROL TO ZB-RECORD
           MOVE 24 TO ZB-LENGTH
           MOVE OP-OPEN TO ZB-OPERATION
           PERFORM CALL-ZEMBAK
           MOVE ZB-STATUS TO SHOW-STATUS
           DISPLAY "OPEN STATUS " SHOW-STATUS
           MOVE 12345 TO SEED
           MOVE OP-RELEASE TO ZB-OPERATION
           PERFORM VARYING I FROM 1 BY 1
                   UNTIL I > RECORD-COUNT OR ZB-STATUS NOT = 0
               COMPUTE SEED = FUNCTION MOD(SEED * 1101 + 12345, 65536)
               DIVIDE SEED BY 256 GIVING HIGH-BITS
               COMPUTE LETTER-INDEX = FUNCTION MOD(HIGH-BITS, 26) + 1
               MOVE SPACES TO ZB-RECORD
               MOVE LETTERS(LETTER-INDEX:1) TO ZB-KEY
               MOVE I TO ZB-SEQUENCE
               MOVE 80 TO ZB-LENGTH
               PERFORM CALL-ZEMBAK
           END-PERFORM
           MOVE ZB-STATUS TO SHOW-STATUS
           DISPLAY "RELEASE STATUS " SHOW-STATUS.

       CALL-ZEMBAK.
           CALL "ZEMBAK" USING ZB-OPERATION ZB-RECORD ZB-LENGTH
                               ZB-STATUS
           IF RETURN-CODE NOT = ZB-STATUS
               ADD 1 TO CODE-MISMATCHES
           END-IF.
