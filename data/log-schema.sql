-- The log template Log.mdb: every account's log database is a copy of it.
-- Date-time columns are DATETIME (day numbers since 30 December 1899, local
-- time); the build adds triggers that turn a time or date text written into
-- them into a day number.

-- The event log.
CREATE TABLE mainlogbase (
  USERNAME    TEXT,
  [DATETIME]  DATETIME,
  [MESSAGE]   TEXT,
  [ACTION]    TEXT
);
-- The statistics read each table by account and period.
CREATE INDEX mainlogbase_USERNAME_DATETIME ON mainlogbase (USERNAME, [DATETIME]);

-- The state of the time accounting, one row per account.
CREATE TABLE TIMELOGING (
  ID              INTEGER PRIMARY KEY AUTOINCREMENT,
  USERNAME        TEXT,
  [DATETIME]      DATETIME,
  START           DATETIME,
  BREAKSTART      DATETIME,
  BREAKEND        DATETIME,
  LASTBREAK       DATETIME,
  WORKINDAY       DATETIME,
  LASTWORKINDAY   DATETIME,
  WORKINWEEK      INTEGER DEFAULT 0,
  LASTWORKINWEEK  DATETIME,
  TOTALTIME       INTEGER DEFAULT 0,
  TOTALMONTHTIME  INTEGER DEFAULT 0,
  BONUS           TEXT
);
CREATE INDEX TIMELOGING_USERNAME ON TIMELOGING (USERNAME);

-- Web requests and their traffic. A row is written for every request and every
-- chunk of every answer, always with a day number, so its date-time column is
-- declared TIMESTAMP (same numeric affinity, no text-conversion trigger): a
-- trigger would cost more than the insert itself on this path.
CREATE TABLE INETLOG (
  USERNAME    TEXT,
  [DATETIME]  TIMESTAMP,
  EXE         TEXT,
  SITE        TEXT,
  ACCESS      TEXT,
  TRAFFIC     DOUBLE,
  TOTALTIME   TEXT
);
CREATE INDEX INETLOG_USERNAME_DATETIME ON INETLOG (USERNAME, [DATETIME]);

-- Programs run.
CREATE TABLE APPLICATIONS (
  USERNAME    TEXT,
  APPNAME     TEXT,
  STARTTIME   DATETIME,
  ENDTIME     DATETIME,
  WORKTIME    DATETIME
);
CREATE INDEX APPLICATIONS_USERNAME_APPNAME_STARTTIME ON APPLICATIONS (USERNAME, APPNAME, STARTTIME);
CREATE INDEX APPLICATIONS_USERNAME_STARTTIME ON APPLICATIONS (USERNAME, STARTTIME);
